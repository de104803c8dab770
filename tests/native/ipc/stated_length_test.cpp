// The length a call states in its address, as both the host and the web
// process read it: one `length` of plain digits, or none at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/ipc/stated_length.h"

namespace dw::test {
namespace {

std::optional<std::uint64_t> stated(const char* query) {
  std::uint64_t n = 12345;
  if (!dw_stated_body_length(query, &n)) {
    EXPECT_EQ(n, 12345u) << "left as it was when nothing is stated";
    return std::nullopt;
  }
  return n;
}

TEST(ipc_stated_length, OneLengthOfDigitsOrNone) {
  struct Case {
    const char* query;
    std::optional<std::uint64_t> length;
  };
  const std::vector<Case> cases = {
      {"key=abc&kind=json&length=42", 42},
      {"length=0", 0},
      {"length=007", 7},
      {"key=a&length=67108864&kind=bytes", 67108864},
      {"length=18446744073709551615", UINT64_MAX},
      {"length=18446744073709551616", UINT64_MAX},
      {"length=99999999999999999999999999999", UINT64_MAX},
      {"lengths=5&length=6&xlength=7", 6},
      {"&&length=3&", 3},
      // Nothing stated.
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"key=abc&kind=json", std::nullopt},
      {"length", std::nullopt},
      {"length=", std::nullopt},
      {"length=-1", std::nullopt},
      {"length=+1", std::nullopt},
      {"length=1e3", std::nullopt},
      {"length=%31", std::nullopt},
      {"length= 1", std::nullopt},
      {"length=1&length=1", std::nullopt},
      {"length=1&length", std::nullopt},
      {"len%67th=5", std::nullopt},
      {"LENGTH=5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query ? c.query : "(null)");
    EXPECT_EQ(stated(c.query), c.length);
  }
}

}  // namespace
}  // namespace dw::test
