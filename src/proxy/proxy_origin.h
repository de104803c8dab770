// The built-in proxy as the HTTP service's local origin: the page's requests
// under the proxy base reach it in the process, after the service's scope and
// capability checks, with no socket in between.
#pragma once

#include <memory>
#include <string>

#include "core/services/local_origin.h"
#include "proxy/proxy_runner.h"

namespace dw::proxy {

class ProxyOrigin : public services::LocalOrigin {
 public:
  explicit ProxyOrigin(std::unique_ptr<ProxyRunner> runner) : runner_(std::move(runner)) {}
  std::uint64_t start(services::LocalRequest request, std::shared_ptr<services::LocalReply> reply) override;
  void cancel(std::uint64_t call) override;
  Proxy& proxy() { return runner_->proxy(); }

 private:
  std::unique_ptr<ProxyRunner> runner_;
};

// The settings of the built-in proxy for a build: every configured host key
// and its origin, the page's proxy base, the product's User-Agent.
struct BuildHosts {
  std::vector<std::pair<std::string, std::string>> hosts;  // key, origin
  std::string proxy_origin;
  std::string version;
};
ProxySettings settings_for(const BuildHosts& build);
std::shared_ptr<ProxyOrigin> make_proxy_origin(ProxySettings settings);

}  // namespace dw::proxy
