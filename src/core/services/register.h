// Adds the shell's services to the router, in their fixed order: http, store,
// sql, dialog, fs, clipboard-manager, opener, updater (made by the caller,
// when given), process; then app, event and path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "core/ipc/router.h"
#include "core/ipc/service.h"

namespace dw::services {

class HttpService;
class LocalOrigin;
class StoreService;
class EventService;

struct ServiceSettings {
  // The app-data folder of the store and the SQL databases; empty: the platform's.
  std::string app_data_dir;
  std::string app_name;  // empty: the configured product name
  std::string version;   // empty: the configured version
  // Makes the updater service, added at its place between opener and process.
  std::function<std::unique_ptr<ipc::Service>()> make_updater;
  // An origin the HTTP service answers in the process (the built-in proxy).
  std::string local_origin;
  std::shared_ptr<LocalOrigin> local;
};

// What start-up may need to hold on to; owned by the router.
struct RegisteredServices {
  HttpService* http = nullptr;
  StoreService* store = nullptr;
  EventService* events = nullptr;
};

// The services in their order, for start-up to add to the router once it exists.
std::vector<std::unique_ptr<ipc::Service>> make_services(Platform& platform, ServiceSettings settings = {},
                                                         RegisteredServices* registered = nullptr);

// make_services, added to the router at once.
RegisteredServices register_services(ipc::Router& router, Platform& platform, ServiceSettings settings = {});

}  // namespace dw::services
