// The event service ("event"): the page registers the events it listens to;
// the host sends events to every window's page, where the bridge hands them
// to the listeners of that name.
//   listen {event, handler} -> handler (the page's listener id)
//   unlisten {event, eventId} -> null
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "core/ipc/service.h"

namespace dw::services {

class EventService : public ipc::Service {
 public:
  explicit EventService(Platform& platform) : platform_(platform) {}
  std::string_view name() const override { return "event"; }
  bool handle(std::string_view command, ipc::Call& call) override;

  // Sends an event to every window. Safe from any thread.
  void emit(std::string_view event, const nlohmann::json& payload) { platform_.emit_event(event, payload); }
  // Whether the page listens to an event now.
  bool has_listeners(const std::string& event) const;

  static bool is_valid_event_name(std::string_view name);

 private:
  Platform& platform_;
  mutable std::mutex mu_;
  std::map<std::string, std::set<std::uint64_t>> listeners_;
};

}  // namespace dw::services
