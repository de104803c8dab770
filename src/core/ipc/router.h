// Routes a call from the page: checks the sender and the run key, then either
// the capability (service commands) or the application dispatcher (bare names).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/authority/authority.h"
#include "core/ipc/call.h"
#include "core/ipc/service.h"

namespace dw::ipc {

class Router {
 public:
  // Takes an application command; true when a task now owns the call.
  using AppHandler = std::function<bool(Call&)>;

  Router(const authority::CommandAuthority& authority, std::string run_key, AppHandler app_handler);

  void add_service(std::unique_ptr<Service> service);
  Service* service(std::string_view name) const;

  // Answers the call through call.responder, now or later.
  void route(Call call, std::string_view key) const;

  const std::string& run_key() const { return run_key_; }
  // Whether `key` is this run's key (compared in constant time).
  bool accepts_key(std::string_view key) const;

  // A fresh random key for one run (hex text).
  static std::string make_run_key();

 private:
  const authority::CommandAuthority& authority_;
  std::string run_key_;
  AppHandler app_handler_;
  std::map<std::string, std::unique_ptr<Service>, std::less<>> services_;
};

}  // namespace dw::ipc
