// The JSON arguments of a call, read from the text the page sent. A text that
// does not parse leaves the call with no arguments and the parser's reason,
// which the router answers before any command runs, so the page never sees a
// misleading "missing required key" for a body it got wrong.
#pragma once

#include <string_view>

#include "core/ipc/call.h"

namespace dw::ipc {

// An empty body is an empty object.
void read_call_arguments(std::string_view body, Call& call);

// "invalid JSON arguments for command `<command>`: <reason>".
std::string malformed_arguments(std::string_view command, std::string_view reason);

}  // namespace dw::ipc
