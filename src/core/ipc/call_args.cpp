/*
 * Parses the text of a call into its arguments and turns a failed or non-object parse into a
 * reason kept beside an empty object, so a later reader of the arguments finds an object either
 * way.
 */
#include "core/ipc/call_args.h"

namespace dw::ipc {

void read_call_arguments(std::string_view body, Call& call) {
  call.args_error.clear();
  if (body.empty()) {
    call.args = nlohmann::json::object();
    return;
  }
  try {
    call.args = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    call.args = nlohmann::json::object();
    // The library's text names the position and what it found there.
    std::string reason = e.what();
    if (auto at = reason.find("] "); reason.starts_with("[json.exception") && at != std::string::npos)
      reason = reason.substr(at + 2);
    call.args_error = reason.empty() ? std::string("the arguments do not parse") : reason;
    return;
  }
  if (!call.args.is_object()) {
    call.args_error = std::string("expected an object of named arguments, found ") +
                      (call.args.is_array() ? "a list" : call.args.is_string() ? "a string" : call.args.is_null() ? "null" : "a single value");
    call.args = nlohmann::json::object();
  }
}

std::string malformed_arguments(std::string_view command, std::string_view reason) {
  return "invalid JSON arguments for command `" + std::string(command) + "`: " + std::string(reason);
}

}  // namespace dw::ipc
