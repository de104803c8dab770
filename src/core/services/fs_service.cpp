/*
 * Answers file calls in two steps: the path is checked on the calling thread, where a refusal is
 * thrown, and the file work runs on the task pool, which answers through the responder. Reading by
 * lines spans several calls: the first opens a stream and stores it under an id, and later ones
 * look it up until the end of the file removes it. mu_ guards that table and the id counter, which
 * calls and pool tasks share.
 */
#include "core/services/fs_service.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/authority/wildcard.h"
#include "core/ipc/args.h"

namespace dw::services {

namespace fs = std::filesystem;
using ipc::CommandError;

namespace {

// The slash added to the root keeps the match to whole names: "/data" admits "/data/a" but not
// "/database".
bool below(const std::string& path, const std::string& root) {
  if (path == root) return true;
  std::string prefix = root.back() == '/' ? root : root + "/";
  return path.rfind(prefix, 0) == 0;
}

// Entries without a text "path" match nothing.
bool any_path_entry(const std::vector<nlohmann::json>& entries, const std::string& path) {
  for (const auto& e : entries)
    if (e.is_object() && e.contains("path") && e["path"].is_string() && authority::wildcard_match(e["path"].get<std::string>(), path))
      return true;
  return false;
}

}  // namespace

FsService::FsService(std::vector<std::string> allowed_roots, ipc::TaskPool& pool) : pool_(pool) {
  for (auto& r : allowed_roots) {
    std::error_code ec;
    // Roots are resolved the same way as the paths checked against them; otherwise a root reached
    // through a link would match none of its files.
    auto c = fs::weakly_canonical(r, ec);
    roots_.push_back(ec ? r : c.string());
  }
}

// Returns the resolved path, and the caller must work with that one, since it is what the rules
// were tested on.
std::string FsService::checked_path(const ipc::Call& call, const std::string& path) const {
  if (path.empty() || path.front() != '/') throw CommandError("forbidden path: " + path);
  std::error_code ec;
  // Resolves links and ".." in the part that exists and accepts a rest that does not, as mkdir and
  // exists need.
  std::string canonical = fs::weakly_canonical(path, ec).string();
  if (ec) throw CommandError("forbidden path: " + path);
  authority::ResolvedScope scope;
  // A call without an authority has an empty scope, which leaves just the service's own roots.
  if (call.authority) scope = call.authority->resolve_scope("fs", call.grants);
  // Tested ahead of both the allow entries and the roots, so a deny entry overrides either.
  if (any_path_entry(scope.deny, canonical)) throw CommandError("forbidden path: " + path);
  if (any_path_entry(scope.allow, canonical)) return canonical;
  for (const auto& r : roots_)
    if (below(canonical, r)) return canonical;
  throw CommandError("forbidden path: " + path);
}

bool FsService::handle(std::string_view command, ipc::Call& call) {
  static const std::vector<std::string_view> known = {"exists",        "mkdir",          "read_dir",
                                                      "read_file",     "read_text_file", "read_text_file_lines",
                                                      "read_text_file_lines_next"};
  if (std::find(known.begin(), known.end(), command) == known.end()) return false;
  ipc::Args args(call, command);
  auto responder = call.responder;

  // This command carries no path: the check was made when the stream was opened.
  if (command == "read_text_file_lines_next") {
    std::uint64_t rid = args.required_u64("rid");
    std::shared_ptr<std::ifstream> in;
    {
      std::lock_guard<std::mutex> l(mu_);
      auto it = line_readers_.find(rid);
      if (it == line_readers_.end()) throw CommandError("resource id " + std::to_string(rid) + " is invalid");
      in = it->second;
    }
    // The task holds its own share of the stream, so erasing the table entry cannot close it
    // during a read. It also uses `this`, so the service must outlive its tasks.
    pool_.spawn([this, rid, in, responder] {
      std::string line;
      // The line comes without its line end, so an empty line answers "" and only the end answers
      // null.
      if (std::getline(*in, line)) return responder->resolve(line);
      std::lock_guard<std::mutex> l(mu_);
      // After the null the id is invalid, and asking again is an error.
      line_readers_.erase(rid);
      responder->resolve(nullptr);
    });
    return true;
  }

  std::string path = checked_path(call, args.required_path("path"));
  bool recursive = args.optional_bool("recursive").value_or(false);
  std::string name(command);
  pool_.spawn([this, name, path, recursive, responder] {
    std::error_code ec;
    if (name == "exists") return responder->resolve(fs::exists(path, ec));
    if (name == "mkdir") {
      // An existing folder is fine with `recursive`, where only an error code counts; without it,
      // create_directory() returns false and the call is rejected.
      bool ok = recursive ? (fs::create_directories(path, ec), !ec) : fs::create_directory(path, ec);
      if (ec || !ok) return responder->reject("cannot create " + path + (ec ? ": " + ec.message() : ""));
      return responder->resolve(nullptr);
    }
    if (name == "read_dir") {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& e : fs::directory_iterator(path, ec)) {
        // A failed type query makes its flag false instead of failing the listing. The first two
        // flags follow links, so a link to a folder is both isDirectory and isSymlink.
        std::error_code e2;
        out.push_back({{"name", e.path().filename().string()},
                       {"isDirectory", e.is_directory(e2)},
                       {"isFile", e.is_regular_file(e2)},
                       {"isSymlink", e.is_symlink(e2)}});
      }
      if (ec) return responder->reject("cannot read " + path + ": " + ec.message());
      return responder->resolve(std::move(out));
    }
    if (name == "read_text_file_lines") {
      auto in = std::make_shared<std::ifstream>(path);
      if (!*in) return responder->reject("cannot read " + path);
      std::lock_guard<std::mutex> l(mu_);
      // Ids count up and are not reused, so an old id cannot reach a newer stream.
      std::uint64_t rid = next_rid_++;
      line_readers_[rid] = in;
      return responder->resolve(rid);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return responder->reject("cannot read " + path);
    // The whole file is held in memory, as bytes for both read commands.
    ipc::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (name == "read_file") return responder->resolve_bytes(std::move(bytes));
    responder->resolve(std::string(bytes.begin(), bytes.end()));
  });
  return true;
}

}  // namespace dw::services
