/*
 * Matches text against "*" patterns, and for labels "?" patterns, through one shared matcher that
 * remembers only the latest star.
 */
#include "core/authority/wildcard.h"

namespace dw::authority {

namespace {

// Greedy match with one back-tracking point per "*" (linear for the usual
// patterns, never exponential). `any_one` enables "?" as one character.
bool glob(std::string_view p, std::string_view t, bool any_one) {
  std::size_t pi = 0, ti = 0;
  // `star` is the latest "*" in the pattern, `mark` the text position where its run currently
  // ends.
  std::size_t star = std::string_view::npos, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ti;
    } else if (pi < p.size() && (p[pi] == t[ti] || (any_one && p[pi] == '?'))) {
      ++pi;
      ++ti;
    } else if (star != std::string_view::npos) {
      // Mismatch: the star takes one more character and matching resumes behind it. With "*ab" on
      // "aab", the second "a" fails against "b", so the star takes the first "a".
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Pattern left over after the trailing stars means the text was too short.
  return pi == p.size();
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text) { return glob(pattern, text, false); }

std::optional<LabelPattern> LabelPattern::compile(std::string_view pattern, std::string* error) {
  for (char c : pattern) {
    if (c == '[' || c == ']' || c == '{' || c == '}' || c == '\\') {
      if (error) *error = "unsupported character '" + std::string(1, c) + "' in label pattern \"" + std::string(pattern) + "\"";
      return std::nullopt;
    }
  }
  LabelPattern p;
  p.text_ = std::string(pattern);
  // Without wildcards, matches() needs only a comparison.
  p.literal_ = pattern.find_first_of("*?") == std::string_view::npos;
  return p;
}

bool LabelPattern::matches(std::string_view label) const {
  if (literal_) return label == text_;
  return glob(text_, label, true);
}

}  // namespace dw::authority
