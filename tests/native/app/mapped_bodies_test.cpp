// When the bulk path maps bodies instead of copying them: only on the engine
// versions the mapping was checked on, and never when turned off.
#include <gtest/gtest.h>

#include "app/mapped_bodies.h"

namespace dw {
namespace {

TEST(mapped_bodies, OnlyOnCheckedVersionsAndNeverWhenTurnedOff) {
  const EngineVersion checked[] = {{2, 50, 6}, {2, 48, 0}};
  struct Case {
    const char* what;
    bool built_with;
    const char* env;
    EngineVersion running;
    const char* why_off;  // null: on
  };
  const Case cases[] = {
      {"a checked release", true, nullptr, {2, 50, 6}, nullptr},
      {"another release of a checked series", true, nullptr, {2, 50, 1}, nullptr},
      {"the other checked series", true, nullptr, {2, 48, 3}, nullptr},
      {"switched on", true, "1", {2, 50, 6}, nullptr},
      {"a newer series", true, nullptr, {2, 52, 0},
       "WebKitGTK 2.52.0 is not a version the mapping was checked on (2.50, 2.48)"},
      {"an older one", true, nullptr, {2, 46, 9},
       "WebKitGTK 2.46.9 is not a version the mapping was checked on (2.50, 2.48)"},
      {"a new major", true, nullptr, {3, 50, 0},
       "WebKitGTK 3.50.0 is not a version the mapping was checked on (2.50, 2.48)"},
      {"turned off at start", true, "0", {2, 50, 6}, "DW_MAPPED_BODIES=0"},
      {"turned off in words", true, "off", {2, 50, 6}, "DW_MAPPED_BODIES=off"},
      {"built without", false, nullptr, {2, 50, 6}, "built without them (DW_MAPPED_BODIES=OFF)"},
      {"built without, switched on", false, "1", {2, 50, 6}, "built without them (DW_MAPPED_BODIES=OFF)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MappedBodiesChoice got = choose_mapped_bodies(c.built_with, c.env, c.running, checked);
    EXPECT_EQ(got.on, c.why_off == nullptr);
    EXPECT_EQ(got.why_off, c.why_off ? c.why_off : "");
  }
  // The versions the build names hold this machine's engine.
  EXPECT_TRUE(choose_mapped_bodies(true, nullptr, {2, 50, 6}).on);
}

}  // namespace
}  // namespace dw
