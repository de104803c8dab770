#include "downloads/download_manager.h"

#include <sodium.h>

#include <exception>
#include <system_error>
#include <thread>

#include "downloads/download_task.h"
#include "downloads/uuid.h"

namespace dw::downloads {

std::optional<DownloadManager> DownloadManager::create(DownloadEnvironment env, std::string& error) {
  if (sodium_init() < 0) {
    error = "failed to initialise the system random generator";
    return std::nullopt;
  }
  DownloadManager manager;
  try {
    manager.client = &net::Client::shared();
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  if (!env.grants) env.grants = &PathGrants::instance();
  manager.cancel_tokens = std::make_shared<CancelTokenMap>();
  manager.env = std::make_shared<const DownloadEnvironment>(std::move(env));
  return manager;
}

DownloadManager DownloadManager::with_environment(DownloadEnvironment new_env) const {
  if (!new_env.grants) new_env.grants = &PathGrants::instance();
  DownloadManager copy = *this;
  copy.env = std::make_shared<const DownloadEnvironment>(std::move(new_env));
  return copy;
}

std::string downloads_start(const DownloadManager& manager, std::string url, std::string dest_path,
                            std::optional<std::string> id, std::optional<std::string> proxy_token) {
  std::string download_id = id ? std::move(*id) : random_uuid_v4();
  CancelToken token;
  // One task per id: a start under an id whose task still runs would leave
  // that task beyond the reach of downloads_cancel, so it is refused instead,
  // as the call's answer: a "failed" event under that id would read as the
  // running download's end.
  if (!manager.cancel_tokens->insert_if_absent(download_id, token)) throw DownloadIdInUse();
  DownloadJob job{manager, download_id, std::move(url), std::move(dest_path), token, std::move(proxy_token)};
  try {
    std::thread([job = std::move(job)]() mutable { download_task(std::move(job)); }).detach();
  } catch (const std::system_error& e) {
    manager.cancel_tokens->remove_if_same(download_id, token);
    emit_failed(manager.env->emit, download_id, std::string("failed to start download: ") + e.what());
  }
  return download_id;
}

std::optional<std::string> downloads_cancel(const DownloadManager& manager, const std::string& id) {
  auto token = manager.cancel_tokens->find(id);
  if (!token) return std::string("unknown download id");
  token->cancel();
  return std::nullopt;
}

}  // namespace dw::downloads
