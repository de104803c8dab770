/*
 * Decides whether a call from the page may run and hands it to the code that answers it. route()
 * refuses on the sender first, then on unreadable arguments, and then chooses by name: a bare name
 * goes to the application handler, while a service's command needs a grant before its service sees
 * the call. A handler that returns false leaves the rejection to route(). The service map has no
 * lock, so add_service() must be done before other threads route calls.
 */
#include "core/ipc/router.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "core/ipc/call_args.h"
#include "core/ipc/errors.h"

namespace dw::ipc {

namespace {

// The one window whose page may call anything.
constexpr std::string_view kMainWindow = "main";

// Gathers the differences of all bytes instead of returning at the first, so the time taken does
// not tell how many leading characters matched.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

Router::Router(const authority::CommandAuthority& authority, std::string run_key, AppHandler app_handler)
    : authority_(authority), run_key_(std::move(run_key)), app_handler_(std::move(app_handler)) {
  if (run_key_.empty()) throw std::invalid_argument("the run key must not be empty");
}

// A second service with the same name replaces and destroys the first.
void Router::add_service(std::unique_ptr<Service> service) {
  std::string name(service->name());
  services_[std::move(name)] = std::move(service);
}

Service* Router::service(std::string_view name) const {
  auto it = services_.find(name);
  return it == services_.end() ? nullptr : it->second.get();
}

void Router::route(Call call, std::string_view key) const {
  // Our own handle: whatever the handler does with the call, we can still answer.
  std::shared_ptr<Responder> responder = call.responder;
  if (!responder) return;
  // Copied, since the handlers get the call by reference and may change it before an error needs
  // the name.
  const std::string name = call.command;

  // The sender first, for every call: our page, in the main window, with this run's key.
  if (!call.caller.local || call.caller.window_label != kMainWindow || !same_key(key, run_key_)) {
    responder->reject(acl_refused(name));
    return;
  }

  if (!call.args_error.empty()) {
    responder->reject(malformed_arguments(split_command_name(name).command, call.args_error));
    return;
  }

  try {
    CommandName parts = split_command_name(name);
    if (parts.service.empty()) {
      // Application commands are not listed in the capability.
      if (!app_handler_ || !app_handler_(call)) responder->reject(command_not_found(name));
      return;
    }

    authority::CallerView view{call.caller.window_label, call.caller.webview_label, call.caller.local,
                               call.caller.page_url};
    auto grants = authority_.find_grants(name, view);
    if (!grants || grants->empty()) {
      responder->reject(acl_refused(name));
      return;
    }
    call.grants = std::move(*grants);
    call.authority = &authority_;

    Service* target = service(parts.service);
    if (!target || !target->handle(parts.command, call)) responder->reject(command_not_found(name));
  } catch (const std::exception& e) {
    responder->reject(e.what());
  } catch (...) {
    responder->reject("command failed");
  }
}

bool Router::accepts_key(std::string_view key) const { return same_key(key, run_key_); }

std::string Router::make_run_key() {
  unsigned char raw[32];
  std::size_t got = 0;
  // getrandom may be interrupted or return fewer bytes than asked for, so the loop fills the rest.
  while (got < sizeof raw) {
    ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no system randomness for the run key");
    }
    got += static_cast<std::size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string key;
  key.reserve(sizeof raw * 2);
  for (unsigned char c : raw) {
    // High half first: byte 0xa7 gives 'a' (10), then '7'; 32 bytes make 64 characters.
    key.push_back(hex[c >> 4]);
    key.push_back(hex[c & 15]);
  }
  return key;
}

}  // namespace dw::ipc
