// The cause text of a refused file or folder operation: the system's message
// for the error code, then " (os error <code>)".
#pragma once

#include <string>
#include <system_error>

namespace dw::downloads {

inline std::string os_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace dw::downloads
