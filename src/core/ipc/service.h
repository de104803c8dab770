// A service of the shell: a named set of commands that the page calls as
// "<service>|<command>" once the capability has granted them.
#pragma once

#include <string_view>

#include "core/ipc/call.h"

namespace dw::ipc {

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // Takes the call when the service has a command of that name and answers it
  // through call.responder (now or later, from any thread). Returns false,
  // leaving the call unanswered, when it has no such command.
  virtual bool handle(std::string_view command, Call& call) = 0;
};

}  // namespace dw::ipc
