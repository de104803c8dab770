// Whether a UTF-8 text is empty or holds only Unicode white space.
#pragma once

#include <string_view>

namespace dw::downloads {

bool is_blank(std::string_view utf8);

}  // namespace dw::downloads
