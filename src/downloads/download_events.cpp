/*
 * Turns the stages of a download into JSON payloads and passes each through one function, which
 * calls the host's sink on the caller's own thread.
 */
#include "downloads/download_events.h"

namespace dw::downloads {
namespace {

// An unknown length becomes an explicit null, so the key is present in the payload either way.
nlohmann::ordered_json total_value(std::optional<std::uint64_t> total) {
  return total ? nlohmann::ordered_json(*total) : nlohmann::ordered_json(nullptr);
}

void send(const EventSink& sink, std::string_view event, nlohmann::ordered_json payload) {
  if (!sink) return;
  // Downloads run on a detached thread, where an exception that escaped would end the whole
  // process.
  try {
    sink(event, std::move(payload));
  } catch (...) {
  }
}

}  // namespace

void emit_progress(const EventSink& sink, const std::string& id, std::uint64_t downloaded,
                   std::optional<std::uint64_t> total) {
  send(sink, kProgressEvent,
       {{"id", id}, {"downloaded_bytes", downloaded}, {"total_bytes", total_value(total)}});
}

void emit_completed(const EventSink& sink, const std::string& id, const std::string& path,
                    std::optional<std::uint64_t> total) {
  send(sink, kCompletedEvent, {{"id", id}, {"path", path}, {"total_bytes", total_value(total)}});
}

void emit_failed(const EventSink& sink, const std::string& id, const std::string& error) {
  send(sink, kFailedEvent, {{"id", id}, {"error", error}});
}

void emit_cancelled(const EventSink& sink, const std::string& id) {
  send(sink, kCancelledEvent, {{"id", id}});
}

}  // namespace dw::downloads
