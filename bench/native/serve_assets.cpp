// Serving cost of the largest embedded file, which is decompressed afresh on
// every request, set against a plain memcpy of the same bytes.
//   bench_serve_assets [seconds per run, default 1]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dw_config.gen.h"
#include "core/assets/asset_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// The empty asm claims to read the value and to touch memory, so the compiler has to carry out the
// writes before it. Without it, a memcpy whose result nobody reads could be removed and the loop
// would time nothing.
template <typename T>
void keep(T const& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// Runs `fn` repeatedly for about `seconds`; gives the seconds per call.
template <typename Fn>
double per_call(double seconds, Fn&& fn) {
  for (int i = 0; i < 3; ++i) fn();  // warm up
  std::size_t calls = 0;
  const auto start = Clock::now();
  std::chrono::duration<double> elapsed{};
  do {
    // Batches of eight spread the cost of reading the clock. As the loop tests its limit last, one
    // batch runs even for 0 seconds, so the division below never sees zero calls.
    for (int i = 0; i < 8; ++i) fn();
    calls += 8;
    elapsed = Clock::now() - start;
  } while (elapsed.count() < seconds);
  return elapsed.count() / static_cast<double>(calls);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const dw::assets::EmbeddedAssetTable& table = dw::assets::embedded_assets();

  std::string largest;
  std::vector<std::uint8_t> bytes;
  std::size_t stored = 0;
  for (const dw::assets::StoredFile& f : table.files()) {
    auto b = table.get(f.key);
    // Compares decoded sizes, not the stored ones, and skips entries that give no bytes. On a tie
    // the earlier file stays.
    if (b && b->size() > bytes.size()) {
      largest = f.key;
      bytes = std::move(*b);
      stored = f.size;
    }
  }
  if (largest.empty()) {
    std::fprintf(stderr, "the embedded table holds no decodable file\n");
    return 1;
  }

  const std::string url = std::string(dw::config::kAppOrigin) + largest;
  const double serve = per_call(seconds, [&] {
    auto res = dw::assets::serve_asset(table, url, dw::config::kContentSecurityPolicy, dw::config::kAppOrigin);
    keep(res.body.data());
  });
  // Allocated once, outside the timed call, so the baseline measures the copy alone.
  std::vector<std::uint8_t> copy(bytes.size());
  const double copy_time = per_call(seconds, [&] {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    keep(copy.data());
  });

  // Decimal megabytes: 2,000,000 bytes served in 0.004 s print as 500 MB/s and 4000 us.
  const double mb = static_cast<double>(bytes.size()) / 1e6;
  std::printf("largest file: %s (%zu bytes, stored as %zu)\n", largest.c_str(), bytes.size(), stored);
  std::printf("serve_asset (decompress per request): %10.1f MB/s  %9.1f us/request\n", mb / serve, serve * 1e6);
  std::printf("memcpy of the same bytes (baseline):  %10.1f MB/s  %9.1f us/copy\n", mb / copy_time, copy_time * 1e6);
  std::printf("ratio serve_asset / memcpy time:      %10.1fx\n", serve / copy_time);
  return 0;
}
