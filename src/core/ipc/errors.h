// The error texts the channel answers with. Callers on the page compare some
// of them, so they are built in one place.
#pragma once

#include <string>
#include <string_view>

namespace dw::ipc {

inline std::string acl_refused(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

inline std::string command_not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

inline std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

}  // namespace dw::ipc
