// Records the download events a manager sends, with the time each arrived,
// and lets a test wait for a download's final event.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "downloads/download_events.h"

namespace dw::test {

struct RecordedEvent {
  std::string name;
  nlohmann::json payload;
  std::string wire;  // the payload as the page receives it, keys in their sent order
  std::chrono::steady_clock::time_point at;
};

class EventRecorder {
 public:
  downloads::EventSink sink() {
    return [state = state_](std::string_view name, nlohmann::ordered_json payload) {
      {
        std::lock_guard<std::mutex> lock(state->mu);
        state->events.push_back({std::string(name), nlohmann::json(payload), payload.dump(),
                                 std::chrono::steady_clock::now()});
      }
      state->cv.notify_all();
    };
  }

  std::vector<RecordedEvent> events_for(const std::string& id) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    std::vector<RecordedEvent> out;
    for (const auto& e : state_->events)
      if (e.payload.value("id", "") == id) out.push_back(e);
    return out;
  }

  // The first completed, failed or cancelled event of the id; nothing when
  // none came within the time-out.
  std::optional<RecordedEvent> wait_final(const std::string& id,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock<std::mutex> lock(state_->mu);
    std::optional<RecordedEvent> found;
    state_->cv.wait_for(lock, timeout, [&] {
      for (const auto& e : state_->events) {
        if (e.payload.value("id", "") == id && e.name != downloads::kProgressEvent) {
          found = e;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  struct State {
    mutable std::mutex mu;
    std::condition_variable cv;
    std::vector<RecordedEvent> events;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace dw::test
