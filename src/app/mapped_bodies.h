// Whether the bulk path may map whole bodies into the page's memory instead
// of copying them. The mapping rests on an engine detail (it takes outside
// memory for an ArrayBuffer only inside its own region for such buffers, and
// ends the web process elsewhere), so it is used only on WebKitGTK versions
// it was checked on, and can be turned off when building (the CMake option
// DW_MAPPED_BODIES) and when starting (DW_MAPPED_BODIES=0 in the
// environment). Off, bodies are copied; nothing else changes.
#pragma once

#include <span>
#include <string>

namespace dw {

struct EngineVersion {
  unsigned major = 0, minor = 0, micro = 0;
};

// The release series (major.minor) the mapping was checked on; see docs/channel.md.
inline constexpr EngineVersion kMappingCheckedOn[] = {{2, 50, 6}};

struct MappedBodiesChoice {
  bool on = true;
  std::string why_off;  // the log line's reason when off
};

// `env` is DW_MAPPED_BODIES's value, or null when unset.
MappedBodiesChoice choose_mapped_bodies(bool built_with, const char* env, EngineVersion running,
                                        std::span<const EngineVersion> checked = kMappingCheckedOn);

}  // namespace dw
