/*
 * Drives Scheduler by hand with explicit times, so that pacing, priority and limits are checked
 * without sleeping. Each test queues jobs by number and lane, then asks take_due what may start at
 * a given moment. A job returned there counts as in flight until finished is called, so tests that
 * need its slot again must report it. next_due tells when to ask again, and is empty when time
 * alone will start nothing.
 */
#include <gtest/gtest.h>

#include "proxy/scheduler.h"

namespace dw::proxy {
namespace {

using namespace std::chrono_literals;
// Well past the clock's zero, so it cannot be mistaken for a default TimePoint.
const TimePoint t0 = TimePoint{} + 1h;

// The lane's name is ignored: every lane gets the same rule, though each is paced on its own.
Scheduler paced(std::chrono::milliseconds interval, std::size_t in_flight = 4, std::size_t cap = 64) {
  return Scheduler([=](std::string_view) { return LaneRule{interval, in_flight, cap}; });
}

TEST(ProxyScheduler, StartsOnePerIntervalPerLaneAndLanesDoNotWaitForEachOther) {
  Scheduler s = paced(1000ms);
  s.enqueue(1, "a", Priority::User);
  s.enqueue(2, "a", Priority::User);
  s.enqueue(3, "b", Priority::User);
  EXPECT_EQ(s.take_due(t0), (std::vector<Scheduler::JobId>{1, 3}));
  EXPECT_TRUE(s.take_due(t0 + 999ms).empty());
  EXPECT_EQ(s.next_due(t0 + 999ms), t0 + 1000ms);
  EXPECT_EQ(s.take_due(t0 + 1000ms), (std::vector<Scheduler::JobId>{2}));
  EXPECT_FALSE(s.next_due(t0 + 1000ms));
}

TEST(ProxyScheduler, UserRequestsGoFirstPromotedOnesJoinThem) {
  // With no interval and one slot, only finished lets the next job start, so the loop below
  // reveals the order one job at a time.
  Scheduler s = paced(0ms, 1);
  s.enqueue(1, "a", Priority::Background);
  s.enqueue(2, "a", Priority::Background);
  s.enqueue(3, "a", Priority::Background);
  s.enqueue(4, "a", Priority::User);
  s.promote(3);
  std::vector<Scheduler::JobId> order;
  for (int i = 0; i < 4; ++i) {
    auto due = s.take_due(t0);
    ASSERT_EQ(due.size(), 1u);
    order.push_back(due[0]);
    s.finished(due[0]);
  }
  // Job 3, once promoted, queues behind 4, which was already a user request, and ahead of the
  // older background jobs 1 and 2.
  EXPECT_EQ(order, (std::vector<Scheduler::JobId>{4, 3, 1, 2}));
}

TEST(ProxyScheduler, BoundsRequestsInFlightAndQueuedBackgroundOnes) {
  Scheduler s = paced(0ms, 2, 2);
  EXPECT_TRUE(s.enqueue(1, "a", Priority::Background));
  EXPECT_TRUE(s.enqueue(2, "a", Priority::Background));
  EXPECT_FALSE(s.enqueue(3, "a", Priority::Background));
  EXPECT_TRUE(s.enqueue(4, "a", Priority::User));  // the cap is the background queue's alone
  // Both slots are now filled, the user request first although it was queued last.
  EXPECT_EQ(s.take_due(t0), (std::vector<Scheduler::JobId>{4, 1}));
  EXPECT_TRUE(s.take_due(t0).empty());
  EXPECT_FALSE(s.next_due(t0));  // waits for a request to end, not for time
  s.finished(1);
  EXPECT_EQ(s.take_due(t0), (std::vector<Scheduler::JobId>{2}));
}

TEST(ProxyScheduler, ARequestHeldBackDoesNotHoldUpTheOthers) {
  Scheduler s = paced(0ms, 4);
  s.enqueue(1, "a", Priority::User, t0 + 10s);
  s.enqueue(2, "a", Priority::User);
  EXPECT_EQ(s.take_due(t0), (std::vector<Scheduler::JobId>{2}));
  // Job 1 may not start before t0 + 10s, and that is the time reported, since the lane itself is
  // free.
  EXPECT_EQ(s.next_due(t0), t0 + 10s);
  EXPECT_EQ(s.take_due(t0 + 10s), (std::vector<Scheduler::JobId>{1}));
}

TEST(ProxyScheduler, ARemovedRequestNeverStarts) {
  Scheduler s = paced(1000ms);
  s.enqueue(1, "a", Priority::User);
  s.enqueue(2, "a", Priority::Background);
  EXPECT_EQ(s.take_due(t0), (std::vector<Scheduler::JobId>{1}));
  EXPECT_FALSE(s.remove(1));  // in flight
  EXPECT_TRUE(s.remove(2));
  // Five intervals later the lane is long free, so an empty result shows that job 2 is really
  // gone.
  EXPECT_TRUE(s.take_due(t0 + 5s).empty());
  EXPECT_EQ(s.queued("a"), 0u);
}

}  // namespace
}  // namespace dw::proxy
