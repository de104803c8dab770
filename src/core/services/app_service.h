// The app service ("app"): the application's name and version.
//   name -> text     version -> text
#pragma once

#include <string>

#include "core/ipc/service.h"

namespace dw::services {

class AppService : public ipc::Service {
 public:
  AppService(std::string app_name, std::string version) : name_(std::move(app_name)), version_(std::move(version)) {}
  std::string_view name() const override { return "app"; }
  bool handle(std::string_view command, ipc::Call& call) override {
    if (command == "name") call.responder->resolve(name_);
    else if (command == "version") call.responder->resolve(version_);
    else return false;
    return true;
  }

 private:
  std::string name_, version_;
};

}  // namespace dw::services
