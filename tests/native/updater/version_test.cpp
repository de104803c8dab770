// Version order decides whether the feed's version is offered at all.
#include <gtest/gtest.h>

#include "core/services/updater/version.h"

namespace dw::updater {
namespace {

// The left version of each row must sort strictly below the right one. A plain text compare would
// fail here, as it puts 0.1.10 before 0.1.9 and beta.11 before beta.2.
TEST(updater_version, OrdersByNumbersThenPreRelease) {
  struct Row {
    const char* lower;
    const char* higher;
  };
  const Row rows[] = {
      {"0.1.46", "0.1.47"},
      {"0.1.46", "0.2.0"},
      {"0.9.9", "1.0.0"},
      {"0.1.9", "0.1.10"},  // numeric, not textual
      {"0.1.47-rc.1", "0.1.47"},
      {"0.1.47-alpha", "0.1.47-alpha.1"},
      {"0.1.47-alpha.1", "0.1.47-alpha.beta"},
      {"0.1.47-beta.2", "0.1.47-beta.11"},
      {"0.1.47-beta.11", "0.1.47-rc.1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.lower) + " < " + r.higher);
    auto a = parse_version(r.lower), b = parse_version(r.higher);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
    EXPECT_GT(*b, *a);
  }
}

// Text after the plus sign takes no part in equality and is dropped when printing, while the
// pre-release part stays.
TEST(updater_version, IgnoresBuildMetadata) {
  EXPECT_EQ(*parse_version("0.1.46+linux.7"), *parse_version("0.1.46"));
  EXPECT_EQ(parse_version("1.2.3-rc.1+b")->to_string(), "1.2.3-rc.1");
}

// Covers missing or extra parts, leading zeros, empty identifiers, stray spaces and a number too
// large for 64 bits.
TEST(updater_version, RejectsWhatIsNotASemanticVersion) {
  for (const char* text : {"", "0.1", "0.1.46.1", "v0.1.46", "00.1.46", "0.1.046", "0.1.46-", "0.1.46-rc..1",
                           "0.1.46-01", "0.1.46+", "0.1.x", " 0.1.46", "0.1.46 ", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace dw::updater
