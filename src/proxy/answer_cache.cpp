/*
 * Holds answers in a list ordered by use, with a map from URL to list position, and drops entries
 * from the back once their summed costs exceed the capacity. The list, the map and bytes_ must
 * change together, which erase and store see to.
 */
#include "proxy/answer_cache.h"

namespace dw::proxy {

std::size_t AnswerCache::cost_of(const std::string& url, const CachedAnswer& a) {
  // The texts, and a fixed allowance for the entry's own bookkeeping.
  return url.size() * 2 + (a.body ? a.body->size() : 0) + a.content_type.size() + a.etag.size() + a.last_modified.size() + 256;
}

void AnswerCache::erase(Order::iterator it) {
  bytes_ -= it->cost;
  index_.erase(it->url);
  // Goes last: the cost and the URL used above live in this node.
  order_.erase(it);
}

void AnswerCache::trim() {
  while (bytes_ > capacity_ && !order_.empty()) erase(std::prev(order_.end()));
}

std::shared_ptr<const CachedAnswer> AnswerCache::find(std::string_view url) {
  auto it = index_.find(url);
  if (it == index_.end()) return nullptr;
  // splice moves the node without invalidating iterators, so index_ stays right.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->answer;
}

void AnswerCache::store(std::string url, CachedAnswer answer) {
  if (auto it = index_.find(url); it != index_.end()) erase(it->second);
  std::size_t cost = cost_of(url, answer);
  if (cost > capacity_) return;
  order_.push_front(Entry{url, std::make_shared<const CachedAnswer>(std::move(answer)), cost});
  index_.emplace(std::move(url), order_.begin());
  bytes_ += cost;
  trim();
}

std::shared_ptr<const CachedAnswer> AnswerCache::refresh(std::string_view url, TimePoint now) {
  auto it = index_.find(url);
  if (it == index_.end()) return nullptr;
  // Callers may still hold the old answer, so a copy is changed, not the original.
  auto fresh = std::make_shared<CachedAnswer>(*it->second->answer);
  fresh->fetched_at = now;
  it->second->answer = fresh;
  order_.splice(order_.begin(), order_, it->second);
  return fresh;
}

}  // namespace dw::proxy
