#include "app/startup.h"

#include "dw_config.gen.h"
#include "app/dispatch.h"
#include "app/run.h"
#include "core/services/register.h"
#include "core/services/updater/updater_service.h"
#include "core/net/client.h"
#include "proxy/proxy_origin.h"

#include <cstdlib>

namespace dw {

namespace {

// The product's proxy endpoint: an origin that never resolves, answered in
// the process by the built-in proxy.
constexpr std::string_view kBuiltinProxyOrigin = "https://proxy.driftwell.invalid";

std::string configured_proxy_origin() {
  for (const auto& host : config::kHosts)
    if (host.key == "proxy") return std::string(host.origin);
  return {};
}

// The built-in proxy, where this build uses it: the product when its proxy
// endpoint is the reserved origin (a build may name a remote proxy instead);
// a test build when started with DW_BUILTIN_PROXY=1, which then reads every
// source from its host key's address, and takes its pacing interval from
// DW_PROXY_PACING_MS.
std::shared_ptr<services::LocalOrigin> make_builtin_proxy() {
  bool product = config::kProfile == "product";
  std::string origin = configured_proxy_origin();
  if (product && origin != kBuiltinProxyOrigin) return nullptr;
  const char* wanted = product ? nullptr : std::getenv("DW_BUILTIN_PROXY");
  if (!product && !(wanted && std::string_view(wanted) == "1")) return nullptr;
  proxy::BuildHosts build;
  for (const auto& host : config::kHosts) build.hosts.emplace_back(std::string(host.key), std::string(host.origin));
  build.proxy_origin = origin;
  build.version = std::string(config::kVersion);
  proxy::ProxySettings settings = proxy::settings_for(build);
  if (!product) {
    if (const char* pacing = std::getenv("DW_PROXY_PACING_MS")) {
      long ms = std::strtol(pacing, nullptr, 10);
      if (ms >= 0 && ms <= 60'000) {
        settings.fourchan_interval = std::chrono::milliseconds(ms);
        settings.other_interval = std::chrono::milliseconds(ms / 2);
      }
    }
  }
  return proxy::make_proxy_origin(std::move(settings));
}

// One for the run: the HTTP service and the downloads share it. The client
// is made first, so that it outlives the proxy's workers at exit.
std::shared_ptr<services::LocalOrigin> builtin_proxy() {
  static net::Client& client = net::Client::shared();
  (void)client;
  static std::shared_ptr<services::LocalOrigin> proxy = make_builtin_proxy();
  return proxy;
}

}  // namespace

void register_download_state(ManagedState& state) {
  std::string error;
  downloads::DownloadEnvironment env;
  for (const auto& host : config::kHosts)
    if (host.key == "proxy") env.proxy_origin = std::string(host.origin);
  if (auto local = builtin_proxy()) {
    env.local_origin = env.proxy_origin;
    env.local = std::move(local);
  }
  auto manager = downloads::DownloadManager::create(std::move(env), error);
  if (!manager) fatal(error);
  if (!state.manage(std::make_shared<downloads::DownloadManager>(std::move(*manager))))
    fatal("state for type '" + ManagedState::type_name<downloads::DownloadManager>() + "' is already being managed");
}

ServiceList build_services(Platform& platform) {
  services::ServiceSettings settings;
  settings.make_updater = [&platform] { return make_updater_service(platform); };
  if (auto local = builtin_proxy()) {
    settings.local_origin = configured_proxy_origin();
    settings.local = std::move(local);
  }
  return services::make_services(platform, std::move(settings));
}

ipc::Router::AppHandler make_app_handler(ManagedState& state, Platform& platform,
                                         const authority::CommandAuthority& authority) {
  auto manager = state.get<downloads::DownloadManager>();
  return host::make_command_handler(*manager, platform, authority);
}

}  // namespace dw
