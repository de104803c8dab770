// The sources' recent answers, by upstream URL, kept for conditional requests
// (ETag / Last-Modified) and for serving a very young answer again without
// asking. Bounded by the bytes it holds; the least recently used entry goes
// first. Not thread-safe: the proxy holds its lock around it.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dw::proxy {

using TimePoint = std::chrono::steady_clock::time_point;

struct CachedAnswer {
  std::shared_ptr<const std::string> body;  // shared, so a refreshed entry copies no bytes
  std::string content_type;
  std::string etag;
  std::string last_modified;
  TimePoint fetched_at{};
};

class AnswerCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 32u << 20;
  explicit AnswerCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // The entry, made most recently used; null when there is none.
  std::shared_ptr<const CachedAnswer> find(std::string_view url);
  // Stores an answer in place of any older one; one larger than the whole
  // capacity is not kept (and drops the older one).
  void store(std::string url, CachedAnswer answer);
  // A 304: the kept answer is fresh again as of `now`.
  std::shared_ptr<const CachedAnswer> refresh(std::string_view url, TimePoint now);

  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return index_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Entry {
    std::string url;
    std::shared_ptr<const CachedAnswer> answer;
    std::size_t cost;
  };
  using Order = std::list<Entry>;
  static std::size_t cost_of(const std::string& url, const CachedAnswer& a);
  void erase(Order::iterator it);
  void trim();

  std::size_t capacity_;
  std::size_t bytes_ = 0;
  Order order_;  // most recently used first
  std::map<std::string, Order::iterator, std::less<>> index_;
};

}  // namespace dw::proxy
