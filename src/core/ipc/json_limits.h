// Bounds on the JSON the host reads from outside (channel calls, store files,
// the update feed). Parsing is iterative, but copying, converting, comparing
// and writing a value recurse once per level, so a value nested tens of
// thousands of levels deep would overflow the stack long after it parsed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dw::ipc {

// Deepest nesting of arrays and objects admitted, the outermost counting as 1.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Largest body a channel call may carry.
inline constexpr std::size_t kMaxCallBodyBytes = std::size_t{64} << 20;

// Nothing when the text nests no deeper than max_depth, else the reason.
// Looks only at brackets outside strings, so it is cheap and never fails on
// text that is no JSON at all (the parser reports that).
std::optional<std::string> json_depth_refusal(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

}  // namespace dw::ipc
