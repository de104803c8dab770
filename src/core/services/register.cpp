/*
 * Builds the application's services as one ordered list and, on request, moves them into a router.
 * make_services settles the data folder that the store and the SQL service share, and notes bare
 * pointers to three services as ownership goes into the list. register_services calls it and hands
 * each entry on. Those pointers stay good only while whoever took the list keeps the services
 * alive.
 */
#include "core/services/register.h"

#include "dw_config.gen.h"
#include "core/services/app_service.h"
#include "core/services/clipboard_service.h"
#include "core/services/dialog_service.h"
#include "core/services/event_service.h"
#include "core/services/fs_service.h"
#include "core/services/http_service.h"
#include "core/services/local_origin.h"
#include "core/services/opener_service.h"
#include "core/services/path_service.h"
#include "core/services/process_service.h"
#include "core/services/sql_service.h"
#include "core/services/store_service.h"

namespace dw::services {

std::vector<std::unique_ptr<ipc::Service>> make_services(Platform& platform, ServiceSettings settings,
                                                         RegisteredServices* registered) {
  std::string data_dir = settings.app_data_dir.empty() ? platform.app_data_dir() : settings.app_data_dir;
  RegisteredServices out;
  std::vector<std::unique_ptr<ipc::Service>> list;

  auto http_options = HttpService::default_options();
  http_options.local_origin = settings.local_origin;
  http_options.local = settings.local;
  auto http = std::make_unique<HttpService>(std::move(http_options));
  // Taken before the move: moving the unique_ptr leaves the object where it is, so the pointer
  // still holds afterwards.
  out.http = http.get();
  list.push_back(std::move(http));

  auto store = std::make_unique<StoreService>(data_dir);
  out.store = store.get();
  list.push_back(std::move(store));

  list.push_back(std::make_unique<SqlService>(data_dir));
  list.push_back(std::make_unique<DialogService>(platform));
  list.push_back(std::make_unique<FsService>());
  list.push_back(std::make_unique<ClipboardService>(platform));
  list.push_back(std::make_unique<OpenerService>(platform));
  // An empty function and one that returns null both leave the updater out, so no null entry
  // reaches the list.
  if (settings.make_updater) {
    if (auto updater = settings.make_updater()) list.push_back(std::move(updater));
  }
  // The lambda copies this pointer, since out is gone by the time a restart runs; the store must
  // still be alive then.
  StoreService* flushable = out.store;
  list.push_back(std::make_unique<ProcessService>(platform, [flushable] { flushable->flush(); }));

  list.push_back(std::make_unique<AppService>(
      settings.app_name.empty() ? std::string(config::kProductName) : settings.app_name,
      settings.version.empty() ? std::string(config::kVersion) : settings.version));
  auto events = std::make_unique<EventService>(platform);
  out.events = events.get();
  list.push_back(std::move(events));
  list.push_back(std::make_unique<PathService>(platform));
  if (registered) *registered = out;
  return list;
}

RegisteredServices register_services(ipc::Router& router, Platform& platform, ServiceSettings settings) {
  RegisteredServices out;
  for (auto& s : make_services(platform, std::move(settings), &out)) router.add_service(std::move(s));
  return out;
}

}  // namespace dw::services
