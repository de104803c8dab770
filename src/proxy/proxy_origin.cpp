/*
 * Carries a page request into the proxy and its answer back out, converting the types on both
 * sides. start() rebuilds the request and wraps the reply in a sink, through which the proxy
 * delivers the answer. The functions at the end turn a build's hosts into settings and assemble
 * engines, runner and origin.
 */
#include "proxy/proxy_origin.h"

#include "proxy/client_fetcher.h"
#include "proxy/source_engine.h"

namespace dw::proxy {
namespace {

class ReplySink : public ResponseSink {
 public:
  explicit ReplySink(std::shared_ptr<services::LocalReply> reply) : reply_(std::move(reply)) {}
  void head(int status, Headers headers) override { reply_->head(status, std::move(headers)); }
  bool body(std::string_view bytes) override {
    reply_->body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The reply returns nothing to pass on, so stopping a transfer goes through cancel().
    return true;
  }
  bool body_shared(std::shared_ptr<const std::string> bytes) override {
    reply_->body_shared(std::move(bytes));
    return true;
  }
  void end(bool complete) override { reply_->end(complete); }

 private:
  std::shared_ptr<services::LocalReply> reply_;
};

}  // namespace

std::uint64_t ProxyOrigin::start(services::LocalRequest request, std::shared_ptr<services::LocalReply> reply) {
  ProxyRequest r;
  r.method = std::move(request.method);
  r.target = std::move(request.target);
  r.headers = std::move(request.headers);
  if (request.body) r.body.assign(request.body->begin(), request.body->end());
  // The id returned is the proxy's own, so cancel() can hand it straight back.
  return runner_->proxy().handle(std::move(r), std::make_shared<ReplySink>(std::move(reply)));
}

void ProxyOrigin::cancel(std::uint64_t call) { runner_->proxy().cancel(call); }

ProxySettings settings_for(const BuildHosts& build) {
  ProxySettings s;
  for (const auto& [key, origin] : build.hosts) s.origins.set(key, origin);
  s.user_agent = "Driftwell/" + build.version;
  return s;
}

std::shared_ptr<ProxyOrigin> make_proxy_origin(ProxySettings settings) {
  std::string proxy_base = settings.origins.origin("proxy") + "/api";
  // The engines read the origins here, before the settings are moved into the runner.
  auto engines = std::make_unique<Adapters>(settings.origins, proxy_base);
  auto runner = std::make_unique<ProxyRunner>(std::move(settings), std::move(engines), std::make_unique<ClientFetcher>());
  return std::make_shared<ProxyOrigin>(std::move(runner));
}

}  // namespace dw::proxy
