// Semantic versions (major.minor.patch, optional pre-release, build metadata
// ignored), as the update feed and the running build name them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw::updater {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; empty for a release

  // Precedence: the numbers, then the pre-release identifiers; a release ranks
  // above every pre-release of the same numbers. Build metadata never counts.
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const { return (*this <=> other) == 0; }

  std::string to_string() const;
};

// Parses "1.2.3", "1.2.3-beta.1", "1.2.3+build.5". Nothing on any other text
// (leading zeros, missing parts, empty identifiers, stray characters).
std::optional<Version> parse_version(std::string_view text);

}  // namespace dw::updater
