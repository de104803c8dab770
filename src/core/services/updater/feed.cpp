/*
 * Turns the feed's text into a Feed and picks one platform's package out of it. parse_feed checks
 * the shared fields and keeps the whole document in raw, from which find_package later reads a
 * single entry. The key for that entry can come from current_target.
 */
#include "core/services/updater/feed.h"

#include "core/ipc/json_limits.h"

namespace dw::updater {
namespace {

// An absent field and a null one both count as not given; another type is an error.
std::optional<std::string> optional_text(const nlohmann::json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw FeedError(std::string("`") + key + "` is not a string");
  return it->get<std::string>();
}

// where is put before the key in messages: "platforms.linux-x86_64." and "url" name
// `platforms.linux-x86_64.url`. Null is refused here, unlike in optional_text.
std::string required_text(const nlohmann::json& obj, const std::string& where, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw FeedError("`" + where + key + "` is missing");
  if (!it->is_string()) throw FeedError("`" + where + key + "` is not a string");
  return it->get<std::string>();
}

}  // namespace

Feed parse_feed(std::string_view body) {
  Feed feed;
  // Comes before the parse, so text refused for its depth never reaches the parser.
  if (auto too_deep = ipc::json_depth_refusal(body)) throw FeedError(*too_deep);
  try {
    feed.raw = nlohmann::json::parse(body);
  } catch (const nlohmann::json::parse_error& e) {
    throw FeedError(e.what());
  }
  const auto& doc = feed.raw;
  // find() on a non-object gives end(), so without this check an array would be reported as
  // lacking `version`.
  if (!doc.is_object()) throw FeedError("the document is not a JSON object");
  feed.version_text = required_text(doc, "", "version");
  auto version = parse_version(feed.version_text);
  if (!version) throw FeedError("`version` is not a semantic version: " + feed.version_text);
  feed.version = *version;
  feed.notes = optional_text(doc, "notes");
  feed.pub_date = optional_text(doc, "pub_date");
  auto platforms = doc.find("platforms");
  if (platforms == doc.end()) throw FeedError("`platforms` is missing");
  if (!platforms->is_object()) throw FeedError("`platforms` is not an object");
  return feed;
}

std::optional<PlatformPackage> find_package(const Feed& feed, const std::string& target) {
  // at() relies on parse_feed having found `platforms`.
  const auto& platforms = feed.raw.at("platforms");
  auto entry = platforms.find(target);
  if (entry == platforms.end()) return std::nullopt;
  if (!entry->is_object()) throw FeedError("`platforms." + target + "` is not an object");
  std::string where = "platforms." + target + ".";
  return PlatformPackage{required_text(*entry, where, "url"), required_text(*entry, where, "signature")};
}

// Chosen at compile time, so it describes the build, not the machine: a 32-bit x86 Linux build
// gives "linux-i686" on a 64-bit processor too.
std::string current_target() {
#if defined(__x86_64__)
  const char* arch = "x86_64";
#elif defined(__aarch64__)
  const char* arch = "aarch64";
#elif defined(__i386__)
  const char* arch = "i686";
#elif defined(__arm__)
  const char* arch = "armv7";
#else
  const char* arch = "unknown";
#endif
#if defined(_WIN32)
  const char* os = "windows";
#elif defined(__APPLE__)
  const char* os = "darwin";
#else
  const char* os = "linux";
#endif
  return std::string(os) + "-" + arch;
}

}  // namespace dw::updater
