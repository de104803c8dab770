#include "app/startup.h"

#include "dw_config.gen.h"
#include "app/dispatch.h"
#include "app/run.h"
#include "core/services/register.h"
#include "core/services/updater/updater_service.h"

namespace dw {

void register_download_state(ManagedState& state) {
  std::string error;
  downloads::DownloadEnvironment env;
  for (const auto& host : config::kHosts)
    if (host.key == "proxy") env.proxy_origin = std::string(host.origin);
  auto manager = downloads::DownloadManager::create(std::move(env), error);
  if (!manager) fatal(error);
  if (!state.manage(std::make_shared<downloads::DownloadManager>(std::move(*manager))))
    fatal("state for type '" + ManagedState::type_name<downloads::DownloadManager>() + "' is already being managed");
}

ServiceList build_services(Platform& platform) {
  services::ServiceSettings settings;
  settings.make_updater = [&platform] { return make_updater_service(platform); };
  return services::make_services(platform, std::move(settings));
}

ipc::Router::AppHandler make_app_handler(ManagedState& state, Platform& platform,
                                         const authority::CommandAuthority& authority) {
  auto manager = state.get<downloads::DownloadManager>();
  return host::make_command_handler(*manager, platform, authority);
}

}  // namespace dw
