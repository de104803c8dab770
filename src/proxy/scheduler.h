// When each upstream request may start. Requests wait in lanes, one lane per
// upstream host (and kind of traffic); a lane starts a request only once its
// interval has passed since its last start and while fewer than its bound are
// in flight. In a lane, every request a user waits for goes before every
// background one; within each, first come first served. The first request of
// a lane starts at once.
//
// The scheduler holds no clock and starts nothing itself: its owner asks which
// requests are due at a time it gives, and when to ask again. So it is tested
// by the order requests come out, at times a test chooses.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/answer_cache.h"

namespace dw::proxy {

enum class Priority { User, Background };

struct LaneRule {
  std::chrono::milliseconds interval{0};  // between two starts
  std::size_t max_in_flight = 1;
  std::size_t background_cap = 64;        // queued background requests at most
};

class Scheduler {
 public:
  using JobId = std::uint64_t;
  using Rules = std::function<LaneRule(std::string_view lane)>;
  explicit Scheduler(Rules rules) : rules_(std::move(rules)) {}

  // Queues a request, not to start before `not_before`. False when it is a
  // background request and the lane's background queue is full.
  bool enqueue(JobId id, const std::string& lane, Priority priority, TimePoint not_before = {});
  // A queued background request becomes one a user waits for (at the end of
  // the user queue). Nothing for any other id.
  void promote(JobId id);
  // Takes a queued request out; false when it is not queued.
  bool remove(JobId id);
  // The requests to start now, in order; each is in flight from here on.
  std::vector<JobId> take_due(TimePoint now);
  // A request in flight has ended.
  void finished(JobId id);
  // The earliest time at which a queued request could become due, when one
  // waits for time rather than for a request in flight to end.
  std::optional<TimePoint> next_due(TimePoint now) const;

  std::size_t queued(const std::string& lane) const;
  std::size_t in_flight(const std::string& lane) const;

 private:
  struct Waiting {
    JobId id;
    TimePoint not_before;
  };
  struct Lane {
    LaneRule rule;
    std::deque<Waiting> user, background;
    std::size_t in_flight = 0;
    std::optional<TimePoint> last_start;
  };
  Lane& lane(const std::string& name);
  static bool pop_ready(std::deque<Waiting>& queue, TimePoint now, JobId& out);

  Rules rules_;
  std::map<std::string, Lane, std::less<>> lanes_;
  std::map<JobId, std::string> lane_of_;  // queued and in flight
};

}  // namespace dw::proxy
