// The four download events and their snake_case payloads. Events leave through
// an injected sink: the host passes Platform::emit_event, tests a recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dw::downloads {

// Payloads keep their keys in the order they are written, the order the page
// and every other reader of the events see.
using EventSink = std::function<void(std::string_view event, nlohmann::ordered_json payload)>;

inline constexpr std::string_view kProgressEvent = "downloads://progress";
inline constexpr std::string_view kCompletedEvent = "downloads://completed";
inline constexpr std::string_view kFailedEvent = "downloads://failed";
inline constexpr std::string_view kCancelledEvent = "downloads://cancelled";

// Each ignores a sink that is missing or throws: a lost event changes nothing.
void emit_progress(const EventSink& sink, const std::string& id, std::uint64_t downloaded,
                   std::optional<std::uint64_t> total);
void emit_completed(const EventSink& sink, const std::string& id, const std::string& path,
                    std::optional<std::uint64_t> total);
void emit_failed(const EventSink& sink, const std::string& id, const std::string& error);
void emit_cancelled(const EventSink& sink, const std::string& id);

}  // namespace dw::downloads
