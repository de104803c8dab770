// The built-in proxy's answer cache under more answers than it may hold:
// 96 MiB of answers (thread-sized and catalog-sized, as a long session
// gathers them) stored one after the other into a cache of the proxy's
// default capacity. Prints the bytes the cache counts, its entries, and the
// heap the process really holds for them (malloc's own count, before and
// after), so the bound is seen on the memory itself, not only on the cache's
// arithmetic. Goal: both at most 32 MiB.
//   cmake --build build/test --target bench_proxy_cache && build/test/bench/bench_proxy_cache
#include <malloc.h>

#include <cstdio>
#include <string>

#include "proxy/answer_cache.h"

using namespace dw::proxy;

namespace {

std::size_t heap_in_use() {
  malloc_trim(0);
  return mallinfo2().uordblks;
}

double mib(std::size_t n) { return static_cast<double>(n) / (1u << 20); }

}  // namespace

int main() {
  const std::size_t before = heap_in_use();
  std::size_t stored = 0, peak_counted = 0, peak_heap = 0;
  {
    AnswerCache cache;  // the proxy's default capacity
    for (int i = 0; stored < (96u << 20); ++i) {
      // Every fifth answer a 1.5 MiB thread, the others 200 KiB catalogs.
      const std::size_t size = i % 5 == 0 ? (3u << 19) : (200u << 10);
      CachedAnswer a;
      a.body = std::make_shared<const std::string>(size, static_cast<char>('a' + i % 26));
      a.content_type = "application/json";
      a.etag = "\"" + std::to_string(i) + "\"";
      a.last_modified = "Thu, 17 Dec 2026 12:00:00 GMT";
      cache.store("http://127.0.0.1:1/b/thread/" + std::to_string(100000 + i) + ".json", std::move(a));
      stored += size;
      if (cache.bytes() > peak_counted) peak_counted = cache.bytes();
      if (i % 16 == 0) {
        const std::size_t h = heap_in_use() - before;
        if (h > peak_heap) peak_heap = h;
      }
    }
    const std::size_t held = heap_in_use() - before;
    if (held > peak_heap) peak_heap = held;
    std::printf("stored %.1f MiB of answers into a cache of %.1f MiB\n", mib(stored), mib(cache.capacity()));
    std::printf("cache counts %.2f MiB in %zu entries (peak %.2f MiB)\n", mib(cache.bytes()), cache.size(), mib(peak_counted));
    std::printf("heap held for it %.2f MiB (peak %.2f MiB)\n", mib(held), mib(peak_heap));
    std::printf("ratio held / bound: counted %.3f, heap %.3f (goal <= 1)\n", static_cast<double>(peak_counted) / cache.capacity(),
                static_cast<double>(peak_heap) / cache.capacity());
  }
  std::printf("heap after the cache is gone: %.2f MiB\n", mib(heap_in_use() - before));
  return 0;
}
