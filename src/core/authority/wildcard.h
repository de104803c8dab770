// Text wildcards.
//  - wildcard_match: "*" matches any run of characters ("/" included), every
//    other character only itself, with case. Used by the opener's URL scope and
//    for the "*" parts of URL patterns.
//  - LabelPattern: the window and web view label patterns of the capability,
//    "*" any run and "?" exactly one character (labels are ASCII), compiled
//    once when a grant is stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dw::authority {

bool wildcard_match(std::string_view pattern, std::string_view text);

class LabelPattern {
 public:
  // Nothing, with the reason in `error`, for syntax this matcher does not
  // support ("[...]" classes, "{...}" alternatives, "\" escapes).
  static std::optional<LabelPattern> compile(std::string_view pattern, std::string* error = nullptr);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool literal_ = true;  // no wildcard: plain comparison
};

}  // namespace dw::authority
