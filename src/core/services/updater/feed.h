// The update feed: one JSON document naming the newest version and, for each
// platform, the package's address and the Base64 of its .minisig text.
//   {"version":"0.1.47","notes":"…","pub_date":"2025-01-31T12:00:00Z",
//    "platforms":{"linux-x86_64":{"url":"https://…","signature":"…"}}}
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/services/updater/version.h"

namespace dw::updater {

struct PlatformPackage {
  std::string url;
  std::string signature;  // Base64 of the .minisig file text
};

struct Feed {
  Version version;
  std::string version_text;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  nlohmann::json raw;  // the whole document
};

// Thrown with the text after "could not parse the update feed: ".
class FeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checks the document's own fields; the platform entries are read one at a
// time by find_package, so a broken entry for another platform harms no one.
Feed parse_feed(std::string_view body);

// The package for one platform key; nothing when the feed offers none.
// Throws FeedError when that entry is malformed.
std::optional<PlatformPackage> find_package(const Feed& feed, const std::string& target);

// The feed's platform key of this build, e.g. "linux-x86_64".
std::string current_target();

}  // namespace dw::updater
