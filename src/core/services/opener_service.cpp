/*
 * Checks a command's arguments and permissions on the calling thread, then leaves the platform
 * call to a pool worker. A refusal is thrown as ipc::CommandError before anything is spawned, so
 * run() sees only requests that passed. The worker answers the responder itself, after handle()
 * has returned. handle() returns false only for a command it does not know.
 */
#include "core/services/opener_service.h"

#include <filesystem>

#include "core/authority/opener_scope.h"
#include "core/ipc/args.h"
#include "core/services/path_grants.h"

namespace dw::services {

namespace {

std::string with_program(const std::optional<std::string>& program) {
  return program ? " with " + *program : std::string();
}

}  // namespace

std::string OpenerService::file_uri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
                c == '_' || c == '.' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

bool OpenerService::handle(std::string_view command, ipc::Call& call) {
  if (command == "open_url") open_url(call);
  else if (command == "open_path") open_path(call);
  else if (command == "reveal_item_in_dir") reveal(call);
  else return false;
  return true;
}

// An empty string from the action means success and resolves to null. The actions capture this, so
// the service and its platform must outlive queued work.
void OpenerService::run(std::shared_ptr<ipc::Responder> responder, std::function<std::string()> action) {
  pool_.spawn([responder = std::move(responder), action = std::move(action)] {
    std::string error = action();
    if (error.empty()) responder->resolve(nullptr);
    else responder->reject(error);
  });
}

void OpenerService::open_url(ipc::Call& call) {
  ipc::Args args(call, "open_url");
  std::string url = args.required_path("url");
  auto program = args.optional_path("with");
  authority::ResolvedScope scope;
  if (call.authority) scope = call.authority->resolve_scope("opener", call.grants);
  auto verdict = authority::opener_url_allowed(scope, url, program ? std::optional<std::string_view>(*program) : std::nullopt);
  if (!verdict) throw ipc::CommandError(verdict.error);
  // Even a program the scope check accepts is refused, since open_uri() takes only the URL and
  // would ignore the choice.
  if (program) throw ipc::CommandError("Not allowed to open url " + url + with_program(program));
  run(call.responder, [this, url] { return platform_.open_uri(url); });
}

void OpenerService::open_path(ipc::Call& call) {
  ipc::Args args(call, "open_path");
  std::string path = args.required_path("path");
  auto program = args.optional_path("with");
  std::string refusal = "Not allowed to open path " + path + with_program(program);
  // A program is never named by our grants; the file must be one a download
  // completed during this run, compared in its canonical form.
  if (program || path.empty() || path.front() != '/') throw ipc::CommandError(refusal);
  std::error_code ec;
  // Resolves links and ".." and fails for a missing file. The URI below is built from this same
  // canonical path, so what was compared is what gets opened. All failures share one refusal text,
  // whether the file is missing or merely not granted.
  auto canonical = std::filesystem::canonical(path, ec);
  if (ec || !std::filesystem::is_regular_file(canonical, ec) || !PathGrants::instance().is_completed_file(canonical.string()))
    throw ipc::CommandError(refusal);
  std::string uri = file_uri(canonical.string());
  run(call.responder, [this, uri] { return platform_.open_uri(uri); });
}

void OpenerService::reveal(ipc::Call& call) {
  ipc::Args args(call, "reveal_item_in_dir");
  std::vector<std::string> paths;
  // "paths" wins when both are given, and a null counts as absent. An empty array passes and
  // resolves without revealing anything.
  if (const auto* many = args.find("paths"); many && !many->is_null()) {
    if (!many->is_array()) args.type_error("paths", *many, "a sequence of strings");
    for (const auto& p : *many) {
      if (!p.is_string()) args.type_error("paths", p, "a string");
      if (ipc::has_control_character(p.get_ref<const std::string&>())) args.fail("paths", "control characters are not allowed");
      paths.push_back(p.get<std::string>());
    }
  } else {
    paths.push_back(args.required_path("path"));
  }
  // Every path is checked before any is revealed, so one bad entry refuses the whole call.
  for (const auto& p : paths) {
    if (p.empty() || p.front() != '/') throw ipc::CommandError("the path " + p + " is not absolute");
    std::error_code ec;
    // symlink_status() does not follow a final link, so a link whose target is gone still counts
    // as existing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec)))
      throw ipc::CommandError("the path " + p + " does not exist");
  }
  run(call.responder, [this, paths] {
    for (const auto& p : paths) {
      std::string error = platform_.reveal_file(p);
      // Stops at the first failure; the files before it have been revealed by then.
      if (!error.empty()) return error;
    }
    return std::string();
  });
}

}  // namespace dw::services
