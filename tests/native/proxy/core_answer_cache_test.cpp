/*
 * Checks the byte accounting of the answer cache and what it evicts. Answers of a chosen size are
 * stored under short keys, then looked up and counted through bytes() and size(). Lookups are part
 * of the setup, since find() also marks an entry as recently used.
 */
#include <gtest/gtest.h>

#include "proxy/answer_cache.h"

namespace dw::proxy {
namespace {

CachedAnswer answer_of(std::size_t bytes) {
  CachedAnswer a;
  a.body = std::make_shared<const std::string>(bytes, 'x');
  return a;
}

// Three answers of 3000 fit in 10,000 but a fourth would make 12,000, so one must go.
TEST(ProxyAnswerCache, HoldsAtMostItsCapacityAndDropsTheLeastRecentlyUsed) {
  AnswerCache cache(10'000);
  cache.store("a", answer_of(3000));
  cache.store("b", answer_of(3000));
  cache.store("c", answer_of(3000));
  ASSERT_TRUE(cache.find("a"));  // a is now the most recent; b the least
  cache.store("d", answer_of(3000));
  EXPECT_LE(cache.bytes(), cache.capacity());
  EXPECT_TRUE(cache.find("a"));
  EXPECT_FALSE(cache.find("b"));
  EXPECT_TRUE(cache.find("c"));
  EXPECT_TRUE(cache.find("d"));
}

TEST(ProxyAnswerCache, AnAnswerLargerThanTheCacheIsNotKeptAndReplacesNothingStale) {
  AnswerCache cache(10'000);
  cache.store("a", answer_of(100));
  cache.store("a", answer_of(20'000));
  EXPECT_FALSE(cache.find("a"));
  EXPECT_EQ(cache.bytes(), 0u);
}

// Counting every store would give at least 50,000; the bound of 2000 leaves room for overhead
// beyond the body.
TEST(ProxyAnswerCache, ReplacingAnEntryCountsItsBytesOnce) {
  AnswerCache cache(100'000);
  for (int i = 0; i < 50; ++i) cache.store("a", answer_of(1000));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_LT(cache.bytes(), 2000u);
}

TEST(ProxyAnswerCache, RefreshKeepsTheBodyAndMovesItsTime) {
  AnswerCache cache(100'000);
  CachedAnswer a = answer_of(10);
  a.etag = "\"v1\"";
  cache.store("a", a);
  TimePoint later = TimePoint{} + std::chrono::seconds(40);
  auto refreshed = cache.refresh("a", later);
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->fetched_at, later);
  EXPECT_EQ(refreshed->body, a.body);  // the same bytes, not a copy
  EXPECT_EQ(refreshed->etag, "\"v1\"");
  EXPECT_FALSE(cache.refresh("missing", later));
}

}  // namespace
}  // namespace dw::proxy
