/*
 * Measures how deeply a JSON text nests in one pass, with a count of open brackets and a flag for
 * being inside a string.
 */
#include "core/ipc/json_limits.h"

namespace dw::ipc {

std::optional<std::string> json_depth_refusal(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth)
        return "JSON nested deeper than " + std::to_string(max_depth) + " levels is not accepted";
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The test against zero keeps a stray "]" from wrapping the unsigned count.
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace dw::ipc
