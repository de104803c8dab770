/*
 * Paces requests by moving each job id from a lane's queue into its in-flight count and then out.
 * enqueue files the id in a lane, take_due starts what the lane's rule allows, and finished frees
 * the place. lane_of_ remembers an id's lane from enqueue until remove or finished, so the owner
 * must report the end of every started request or its place stays taken.
 */
#include "proxy/scheduler.h"

#include <algorithm>

namespace dw::proxy {

Scheduler::Lane& Scheduler::lane(const std::string& name) {
  auto it = lanes_.find(name);
  if (it == lanes_.end()) {
    Lane l;
    l.rule = rules_(name);
    // With a bound of 0, take_due could never start anything in this lane. The rule is asked for
    // once, when the lane is first used.
    if (l.rule.max_in_flight == 0) l.rule.max_in_flight = 1;
    it = lanes_.emplace(name, std::move(l)).first;
  }
  return it->second;
}

bool Scheduler::enqueue(JobId id, const std::string& lane_name, Priority priority, TimePoint not_before) {
  Lane& l = lane(lane_name);
  if (priority == Priority::Background) {
    if (l.background.size() >= l.rule.background_cap) return false;
    l.background.push_back({id, not_before});
  } else {
    l.user.push_back({id, not_before});
  }
  lane_of_[id] = lane_name;
  return true;
}

void Scheduler::promote(JobId id) {
  auto at = lane_of_.find(id);
  if (at == lane_of_.end()) return;
  Lane& l = lane(at->second);
  auto it = std::find_if(l.background.begin(), l.background.end(), [&](const Waiting& w) { return w.id == id; });
  if (it == l.background.end()) return;
  l.user.push_back(*it);
  l.background.erase(it);
}

bool Scheduler::remove(JobId id) {
  auto at = lane_of_.find(id);
  if (at == lane_of_.end()) return false;
  Lane& l = lane(at->second);
  for (auto* queue : {&l.user, &l.background}) {
    auto it = std::find_if(queue->begin(), queue->end(), [&](const Waiting& w) { return w.id == id; });
    if (it != queue->end()) {
      queue->erase(it);
      lane_of_.erase(at);
      return true;
    }
  }
  return false;  // in flight
}

bool Scheduler::pop_ready(std::deque<Waiting>& queue, TimePoint now, JobId& out) {
  // An entry whose time has not come is passed over, so a later one that is ready can start first.
  auto it = std::find_if(queue.begin(), queue.end(), [&](const Waiting& w) { return w.not_before <= now; });
  if (it == queue.end()) return false;
  out = it->id;
  queue.erase(it);
  return true;
}

std::vector<Scheduler::JobId> Scheduler::take_due(TimePoint now) {
  std::vector<JobId> due;
  for (auto& [name, l] : lanes_) {
    while (l.in_flight < l.rule.max_in_flight) {
      // A start sets last_start to now, so a positive interval ends the loop after one start per
      // call; with 0, starts go on up to max_in_flight.
      if (l.last_start && now < *l.last_start + l.rule.interval) break;
      JobId id;
      if (!pop_ready(l.user, now, id) && !pop_ready(l.background, now, id)) break;
      ++l.in_flight;
      l.last_start = now;
      due.push_back(id);
    }
  }
  return due;
}

void Scheduler::finished(JobId id) {
  auto at = lane_of_.find(id);
  if (at == lane_of_.end()) return;
  Lane& l = lane(at->second);
  if (l.in_flight > 0) --l.in_flight;
  lane_of_.erase(at);
}

std::optional<TimePoint> Scheduler::next_due(TimePoint now) const {
  std::optional<TimePoint> next;
  for (const auto& [name, l] : lanes_) {
    // A full lane waits for finished, not for a time. Skipping empty lanes also guarantees that
    // earliest_wait holds a value below.
    if (l.in_flight >= l.rule.max_in_flight || (l.user.empty() && l.background.empty())) continue;
    std::optional<TimePoint> earliest_wait;
    for (const auto* queue : {&l.user, &l.background})
      for (const auto& w : *queue)
        if (!earliest_wait || w.not_before < *earliest_wait) earliest_wait = w.not_before;
    // With a last start at 10 s, an interval of 2 s and an earliest wait of 11 s, this gives 12 s.
    // The result may lie in the past, meaning at once.
    TimePoint at = std::max(*earliest_wait, l.last_start ? *l.last_start + l.rule.interval : now);
    if (!next || at < *next) next = at;
  }
  return next;
}

std::size_t Scheduler::queued(const std::string& lane_name) const {
  auto it = lanes_.find(lane_name);
  return it == lanes_.end() ? 0 : it->second.user.size() + it->second.background.size();
}

std::size_t Scheduler::in_flight(const std::string& lane_name) const {
  auto it = lanes_.find(lane_name);
  return it == lanes_.end() ? 0 : it->second.in_flight;
}

}  // namespace dw::proxy
