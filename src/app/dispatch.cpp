/*
 * Matches a call's command name and runs the command on the shared task pool, away from the
 * caller. dispatch_command picks the function, start_task moves the call into a task, and the task
 * answers through the call's responder with either the JSON result or the text of an exception.
 * The handlers made here carry their own DownloadManager, which each task copies in turn.
 */
#include "app/dispatch.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "core/authority/http_scope.h"
#include "core/ipc/args.h"
#include "core/ipc/task_pool.h"

namespace dw::host {
namespace {

constexpr std::string_view kCancel = "downloads_cancel";
constexpr std::string_view kStart = "downloads_start";

bool name_is(const std::string& name, std::string_view expected) {
  return name.size() == expected.size() && std::memcmp(name.data(), expected.data(), expected.size()) == 0;
}

// Parameters are read in order; the first that fails answers the call with
// the argument message and the command does not run.
nlohmann::json run_start(const ipc::Args& args, const downloads::DownloadManager& manager) {
  std::string url = args.required_path("url");
  std::string dest_path = args.required_path("destPath");
  std::optional<std::string> id = args.optional_string("id");
  std::optional<std::string> proxy_token = args.optional_string("proxyToken");
  return downloads::downloads_start(manager, std::move(url), std::move(dest_path), std::move(id), std::move(proxy_token));
}

nlohmann::json run_cancel(const ipc::Args& args, const downloads::DownloadManager& manager) {
  const std::string id = args.required_string("id");
  // A refusal comes back as a value and is thrown here, so the null result below stands only for
  // an accepted cancel.
  if (auto refusal = downloads::downloads_cancel(manager, id)) throw ipc::CommandError(*refusal);
  return nullptr;
}

using Command = nlohmann::json (*)(const ipc::Args&, const downloads::DownloadManager&);

// Leaves the caller's call moved from, so nothing may read it afterwards. The name is captured as
// a view and must outlive the task: the constants above do, while call.command would not.
void start_task(ipc::Call& call, std::string_view name, const downloads::DownloadManager& manager, Command command) {
  auto owned = std::make_shared<ipc::Call>(std::move(call));
  ipc::TaskPool::shared().spawn([owned, name, manager, command] {
    auto responder = owned->responder;
    // With no responder nobody can be answered, and the command is not run at all.
    if (!responder) return;
    try {
      // The arguments are read inside the try, so a missing one rejects the call just as a failing
      // command does.
      responder->resolve(command(ipc::Args(*owned, name), manager));
    } catch (const std::exception& e) {
      responder->reject(e.what());
    }
  });
}

}  // namespace

bool dispatch_command(ipc::Call& call, const downloads::DownloadManager& manager) {
  if (name_is(call.command, kCancel)) {
    start_task(call, kCancel, manager, run_cancel);
    return true;
  }
  if (name_is(call.command, kStart)) {
    start_task(call, kStart, manager, run_start);
    return true;
  }
  return false;
}

ipc::Router::AppHandler make_command_handler(downloads::DownloadManager manager) {
  return [manager = std::move(manager)](ipc::Call& call) { return dispatch_command(call, manager); };
}

net::ScopeCheck download_scope(const authority::CommandAuthority& authority) {
  // The scope "http|fetch" has for our page in the main window, which is the
  // only caller the router lets through to the application commands.
  auto grants = authority.find_grants("http|fetch", authority::CallerView{"main", "main", true, ""});
  if (!grants || grants->empty()) return {};
  // The scope is resolved once and kept inside the check, not looked up again for each URL.
  return [scope = authority.resolve_scope("http", *grants)](const authority::Url& url) {
    return authority::http_scope_refusal(scope, url);
  };
}

ipc::Router::AppHandler make_command_handler(const downloads::DownloadManager& manager, Platform& platform,
                                             const authority::CommandAuthority& authority) {
  // Works on a copy, so the environment of the manager passed in stays as it was; its env must not
  // be null. The platform is captured by reference and has to outlive the handler.
  downloads::DownloadEnvironment env = *manager.env;
  env.http_scope = download_scope(authority);
  env.emit = [&platform](std::string_view event, nlohmann::ordered_json payload) { platform.emit_event(event, payload); };
  env.downloads_folder = [&platform] { return platform.known_folder(KnownFolder::Download); };
  return make_command_handler(manager.with_environment(std::move(env)));
}

}  // namespace dw::host
