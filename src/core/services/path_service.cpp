/*
 * Answers two commands directly on the calling thread: one joins path pieces, the other looks up a
 * known folder and may append a sub-path through the same join(). Joining is text work alone, so
 * nothing needs to exist and ".." stays as written. Bad input is reported before the responder is
 * resolved.
 */
#include "core/services/path_service.h"

#include <map>

#include "core/ipc/args.h"

namespace dw::services {

std::string PathService::join(const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& p : pieces) {
    if (p.empty()) continue;
    // An absolute piece discards everything before it: "/a", "b", "/c", "d" gives "/c/d". Empty
    // pieces are skipped above, which also keeps front() valid.
    if (p.front() == '/') out.clear();
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out += p;
  }
  // Runs of "/" become one.
  std::string clean;
  for (char c : out)
    if (!(c == '/' && !clean.empty() && clean.back() == '/')) clean.push_back(c);
  return clean;
}

bool PathService::handle(std::string_view command, ipc::Call& call) {
  if (command == "join") {
    ipc::Args args(call, command);
    const auto& v = args.required_value("paths");
    if (!v.is_array()) args.type_error("paths", v, "a sequence of strings");
    std::vector<std::string> pieces;
    for (const auto& p : v) {
      if (!p.is_string()) args.type_error("paths", p, "a string");
      if (ipc::has_control_character(p.get_ref<const std::string&>())) args.fail("paths", "control characters are not allowed");
      pieces.push_back(p.get<std::string>());
    }
    call.responder->resolve(join(pieces));
    return true;
  }
  if (command == "resolve_directory") {
    // Built once, on first use. "appData" is not in the table because it comes from app_data_dir()
    // and not from a KnownFolder.
    static const std::map<std::string, KnownFolder, std::less<>> folders = {
        {"home", KnownFolder::Home},         {"download", KnownFolder::Download}, {"data", KnownFolder::Data},
        {"config", KnownFolder::Config},     {"cache", KnownFolder::Cache},       {"temp", KnownFolder::Temp},
        {"document", KnownFolder::Document}, {"picture", KnownFolder::Picture},   {"video", KnownFolder::Video},
        {"audio", KnownFolder::Audio},       {"desktop", KnownFolder::Desktop}};
    ipc::Args args(call, command);
    std::string which = args.required_string("directory");
    std::optional<std::string> base;
    if (which == "appData") {
      base = platform_.app_data_dir();
    } else {
      auto it = folders.find(which);
      if (it == folders.end()) args.fail("directory", "unknown folder " + which);
      base = platform_.known_folder(it->second);
    }
    // An empty base is refused like a missing one, since join() would skip it and turn the
    // sub-path "x" into the relative result "x".
    if (!base || base->empty()) throw ipc::CommandError("the folder " + which + " is not known on this system");
    auto sub = args.optional_path("path");
    call.responder->resolve(sub ? join({*base, *sub}) : *base);
    return true;
  }
  return false;
}

}  // namespace dw::services
