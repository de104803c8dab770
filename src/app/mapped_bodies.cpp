/*
 * Settles whether bodies are mapped by taking the first objection found: the build, then the
 * environment, then the engine version.
 */
#include "app/mapped_bodies.h"

#include <string_view>

namespace dw {

namespace {

std::string text(EngineVersion v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.micro);
}

bool turned_off(std::string_view value) { return value == "0" || value == "off" || value == "no" || value == "false"; }

}  // namespace

MappedBodiesChoice choose_mapped_bodies(bool built_with, const char* env, EngineVersion running,
                                        std::span<const EngineVersion> checked) {
  if (!built_with) return {false, "built without them (DW_MAPPED_BODIES=OFF)"};
  if (env && turned_off(env)) return {false, std::string("DW_MAPPED_BODIES=") + env};
  std::string series;
  for (const EngineVersion& v : checked) {
    // The micro number is not compared: 2.50.1 passes when 2.50.6 was checked. The default choice
    // returned means on, with no reason.
    if (v.major == running.major && v.minor == running.minor) return {};
    series += (series.empty() ? "" : ", ") + std::to_string(v.major) + "." + std::to_string(v.minor);
  }
  // Reached for an empty list too, which therefore turns mapping off.
  return {false, "WebKitGTK " + text(running) + " is not a version the mapping was checked on (" + series + ")"};
}

}  // namespace dw
