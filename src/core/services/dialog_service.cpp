/*
 * Opens the platform's folder dialog for the page and turns the answer into a grant. The
 * constructor first grants the folders recorded earlier; each later choice is granted, then
 * recorded, then answered, so the page hears of a folder only once it is usable.
 */
#include "core/services/dialog_service.h"

#include <filesystem>

#include "core/ipc/args.h"
#include "core/services/chosen_folders.h"
#include "core/services/path_grants.h"

namespace dw::services {
namespace {

// Empty when the platform has no data folder; both users then skip the record.
std::string record_path(Platform& platform) {
  const std::string dir = platform.app_data_dir();
  return dir.empty() ? std::string() : dir + "/" + kChosenFoldersFile;
}

}  // namespace

DialogService::DialogService(Platform& platform) : platform_(platform) {
  if (const std::string record = record_path(platform_); !record.empty()) grant_remembered_folders(record);
}

bool DialogService::handle(std::string_view command, ipc::Call& call) {
  if (command != "open") return false;
  ipc::Args outer(call, command);
  const nlohmann::json* opts = outer.find("options");
  // Without an "options" object the call's own arguments serve as the options.
  nlohmann::json options = opts && opts->is_object() ? *opts : (call.args.is_object() ? call.args : nlohmann::json::object());
  ipc::Args args(options, command);
  // A missing "directory" counts as false and is refused too.
  if (!args.optional_bool("directory").value_or(false))
    throw ipc::CommandError("only choosing a folder is supported");
  if (args.optional_bool("multiple").value_or(false))
    throw ipc::CommandError("choosing several folders is not supported");
  std::string title = args.optional_string("title").value_or("Choose a folder");
  auto start = args.optional_path("defaultPath");

  auto responder = call.responder;
  // The callback owns its copies of the responder and the record path and does not use `this`, so
  // it does not depend on handle() still running.
  platform_.pick_folder(title, start, [responder, record = record_path(platform_)](std::optional<std::string> chosen) {
    if (!chosen) return responder->resolve(nullptr);
    std::error_code ec;
    // The grant is for the folder with its links resolved, while the page gets the path as chosen.
    auto canonical = std::filesystem::canonical(*chosen, ec);
    const std::string folder = ec ? *chosen : canonical.string();
    PathGrants::instance().add_chosen_folder(folder);
    // A record that cannot be written leaves the folder allowed for this run.
    if (!record.empty()) remember_chosen_folder(record, folder);
    responder->resolve(*chosen);
  });
  return true;
}

}  // namespace dw::services
