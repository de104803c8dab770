// Header names and values are byte strings. On the page they are strings of
// code points up to U+00FF (one per byte); in JSON they travel as UTF-8. These
// convert between the two without losing a byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dw::services {

// Each byte becomes the code point of the same value, written as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);
// The inverse; nothing when the text is not UTF-8 or holds a code point above U+00FF.
std::optional<std::string> utf8_to_latin1(std::string_view text);

}  // namespace dw::services
