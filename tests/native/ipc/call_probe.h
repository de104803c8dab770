// Test helper: a call whose answer can be awaited.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/ipc/call.h"
#include "core/ipc/service.h"

namespace dw::test {

inline ipc::CallerInfo main_page() { return {"main", "main", "driftwell://localhost/", true}; }

struct Probe {
  ipc::Call call;
  std::shared_future<ipc::Reply> reply;

  // Waits (bounded, so a lost answer fails the test instead of hanging it).
  ipc::Reply wait() const {
    if (reply.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer to " << call.command;
      return ipc::Reply::fail("no answer");
    }
    return reply.get();
  }
  bool answered() const { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

inline Probe make_probe(std::string command, nlohmann::json args = nlohmann::json::object(),
                        std::optional<ipc::Bytes> bytes = std::nullopt, ipc::CallerInfo caller = main_page()) {
  auto promise = std::make_shared<std::promise<ipc::Reply>>();
  Probe p;
  p.reply = promise->get_future().share();
  p.call.command = std::move(command);
  p.call.args = bytes ? nlohmann::json(nullptr) : std::move(args);
  p.call.bytes = std::move(bytes);
  p.call.caller = std::move(caller);
  p.call.responder = std::make_shared<ipc::Responder>([promise](ipc::Reply r) { promise->set_value(std::move(r)); });
  return p;
}

// Hands the call to a service as the router does: a throw is the answer.
inline ipc::Reply serve(ipc::Service& service, std::string_view command, Probe& p) {
  try {
    if (!service.handle(command, p.call)) return ipc::Reply::fail("not handled");
  } catch (const std::exception& e) {
    p.call.responder->reject(e.what());
  }
  return p.wait();
}

inline std::string error_of(const ipc::Reply& r) { return r.kind == ipc::Reply::Kind::Error ? r.error : "<no error>"; }

}  // namespace dw::test
