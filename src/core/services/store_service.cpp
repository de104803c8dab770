/*
 * Answers store commands from memory and keeps disk work off the calling thread: a pool task reads
 * the file on load, and one writer thread writes it on save. A load hands out a rid, by which the
 * other commands find their store. The service's mu_ guards the maps, the save queue and the
 * writer's flags, while each store's own mutex guards its entries. A save goes from save() through
 * pending_ to writer(), which answers the waiting responders once the write has ended.
 */
#include "core/services/store_service.h"

#include <nlohmann/json.hpp>

#include "core/ipc/args.h"
#include "core/services/store_file.h"

namespace dw::services {

using ipc::CommandError;

// mu guards entries only. rid and path are set before the store is put in the maps and do not
// change afterwards, so they are read without a lock.
struct StoreService::Store {
  std::uint64_t rid = 0;
  std::string path;
  std::mutex mu;
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  std::vector<std::shared_ptr<ipc::Responder>> save_waiters;  // guarded by the service's mu_
  bool queued = false;                                         // likewise
};

namespace {

// The page's store files. The data folder holds the host's own files too (the
// notification answer, the chosen download folders, the web view's data), and
// a page script must reach none of them, so only these names are stores.
constexpr std::string_view kPageStores[] = {"app-data.json", "archives.json"};

bool is_page_store(std::string_view name) {
  for (auto n : kPageStores)
    if (n == name) return true;
  return false;
}

std::string page_store_list() {
  std::string out;
  for (auto n : kPageStores) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

// Only a plain file name: the store lives in the app-data folder and nowhere else.
bool is_plain_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

}  // namespace

// thread_ is declared last in the class, so the mutexes, queue and flags that writer() uses exist
// before the thread starts.
StoreService::StoreService(std::string app_data_dir, ipc::TaskPool& pool)
    : dir_(std::move(app_data_dir)), pool_(pool), thread_([this] { writer(); }) {}

StoreService::~StoreService() {
  flush();
  {
    // Set under mu_, so the writer cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard<std::mutex> l(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::shared_ptr<StoreService::Store> StoreService::find(std::uint64_t rid) {
  std::lock_guard<std::mutex> l(mu_);
  auto it = by_rid_.find(rid);
  if (it == by_rid_.end()) throw CommandError("store resource id " + std::to_string(rid) + " is invalid");
  return it->second;
}

bool StoreService::handle(std::string_view command, ipc::Call& call) {
  if (command == "load") {
    load(call);
    return true;
  }
  if (command != "get" && command != "set" && command != "delete" && command != "save") return false;
  ipc::Args args(call, command);
  auto store = find(args.required_u64("rid"));
  if (command == "save") {
    save(store, call.responder);
    return true;
  }
  std::string key = args.required_string("key");
  // find() has released mu_ by now. The two locks are never held together in this class, so they
  // cannot deadlock on each other.
  std::lock_guard<std::mutex> l(store->mu);
  if (command == "get") {
    auto it = store->entries.find(key);
    bool exists = it != store->entries.end();
    // A missing key gives [null, false] and a key stored as null gives [null, true]; the flag
    // tells them apart.
    call.responder->resolve(nlohmann::json::array({exists ? nlohmann::json(*it) : nlohmann::json(), exists}));
  } else if (command == "set") {
    // The right side is evaluated first, so if required_value throws, no null entry is left under
    // the key.
    store->entries[key] = args.required_value("value");
    call.responder->resolve(nullptr);
  } else {
    call.responder->resolve(store->entries.erase(key) > 0);
  }
  return true;
}

void StoreService::load(ipc::Call& call) {
  ipc::Args args(call, "load");
  std::string name = args.required_path("path");
  if (!is_plain_file_name(name))
    throw CommandError("a store is a plain file name in the app-data folder, not " + name);
  if (!is_page_store(name))
    throw CommandError("a store is one of the page's store files (" + page_store_list() + "), not " + name);
  auto responder = call.responder;
  pool_.spawn([this, name, responder] {
    try {
      // Held across lookup and read: two loads of one name cannot both miss the map and make two
      // stores.
      std::lock_guard<std::mutex> serial(load_mu_);
      std::shared_ptr<Store> store;
      {
        std::lock_guard<std::mutex> l(mu_);
        auto it = by_path_.find(name);
        if (it != by_path_.end()) store = it->second;
      }
      // Stays null when the store was already loaded, so only the load that moved the file aside
      // reports it.
      nlohmann::json recovered = nullptr;
      if (!store) {
        std::string path = dir_ + "/" + name;
        StoreFileRead read = read_store_file(path);
        if (read.moved_to) recovered = {{"movedTo", *read.moved_to}, {"reason", read.reason}};
        store = std::make_shared<Store>();
        store->path = path;
        store->entries = std::move(read.entries);
        std::lock_guard<std::mutex> l(mu_);
        store->rid = next_rid_++;
        by_path_[name] = store;
        by_rid_[store->rid] = store;
      }
      responder->resolve({{"rid", store->rid}, {"recovered", recovered}});
    } catch (const std::exception& e) {
      responder->reject(e.what());
    }
  });
}

void StoreService::save(const std::shared_ptr<Store>& store, std::shared_ptr<ipc::Responder> responder) {
  std::lock_guard<std::mutex> l(mu_);
  store->save_waiters.push_back(std::move(responder));
  // Three saves before the writer wakes give one queue entry, one write and three answers.
  if (!store->queued) {
    store->queued = true;
    pending_.push_back(store);
    wake_.notify_one();
  }
}

void StoreService::flush() {
  std::unique_lock<std::mutex> l(mu_);
  // A store being written has already left pending_, so an empty queue alone does not mean the
  // work is done.
  idle_.wait(l, [&] { return pending_.empty() && !writing_; });
}

void StoreService::writer() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    wake_.wait(l, [&] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) break;  // stopping, with nothing left to write
    auto store = std::move(pending_.front());
    pending_.pop_front();
    // The waiters are taken and queued is cleared before the text is made. A save arriving later
    // queues the store again, so its values are not missed by the write under way.
    auto waiters = std::move(store->save_waiters);
    store->save_waiters.clear();
    store->queued = false;
    writing_ = true;
    l.unlock();

    std::string error;
    try {
      std::string text;
      {
        // Held only while the text is made, so get and set do not wait for the disk.
        std::lock_guard<std::mutex> s(store->mu);
        text = store_file_text(store->entries);
      }
      write_store_file_atomically(store->path, text);
    } catch (const std::exception& e) {
      error = e.what();
    }
    for (auto& w : waiters) {
      if (error.empty()) w->resolve(nullptr);
      else w->reject(error);
    }

    l.lock();
    writing_ = false;
    if (pending_.empty()) idle_.notify_all();
  }
}

}  // namespace dw::services
