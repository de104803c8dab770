/*
 * Keeps, per event name, the set of listener ids the page has registered. handle() adds and
 * removes ids and has_listeners() reads the same map, both under mu_, so they may run on different
 * threads.
 */
#include "core/services/event_service.h"

#include "core/ipc/args.h"

namespace dw::services {

bool EventService::is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool EventService::handle(std::string_view command, ipc::Call& call) {
  if (command != "listen" && command != "unlisten") return false;
  ipc::Args args(call, command);
  std::string event = args.required_string("event");
  if (!is_valid_event_name(event))
    args.fail("event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  // The same id goes by "handler" when listening and "eventId" when unlistening. It is read before
  // the lock, so bad arguments never touch the map.
  std::uint64_t id = args.required_u64(command == "listen" ? "handler" : "eventId");
  std::lock_guard<std::mutex> l(mu_);
  if (command == "listen") {
    // A set: registering an id twice counts once, and one unlisten removes it.
    listeners_[event].insert(id);
    call.responder->resolve(id);
  } else {
    auto it = listeners_.find(event);
    if (it != listeners_.end()) {
      it->second.erase(id);
      // has_listeners() tests only for the name, so an empty set left here would count as a
      // listener.
      if (it->second.empty()) listeners_.erase(it);
    }
    // Unlistening from an unknown event or id also succeeds.
    call.responder->resolve(nullptr);
  }
  return true;
}

bool EventService::has_listeners(const std::string& event) const {
  std::lock_guard<std::mutex> l(mu_);
  return listeners_.count(event) > 0;
}

}  // namespace dw::services
