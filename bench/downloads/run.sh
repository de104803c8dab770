#!/usr/bin/env bash
# Our download of 1 GiB from a loopback server against `curl -o` of the same
# URL, alternating, in one run. Prints the throughput ratio (goal >= 0.9) and
# the peak resident-memory growth of our downloading process (goal < 16 MiB).
#   BUILD_DIR (default build/test), ROUNDS (default 5, after one warm-up round of each), SIZE (bytes, default 1 GiB)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build/test}"
ROUNDS="${ROUNDS:-5}"
export SIZE="${SIZE:-1073741824}"

if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" >/dev/null  # picks up a driver added since
else
  cmake -S "$ROOT" -B "$BUILD_DIR" -DDW_PROFILE=demo -DDW_BUILD_UI=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" --target bench_download_one -j4 >/dev/null
DRIVER="$BUILD_DIR/bench/bench_download_one"

WORK="$(mktemp -d /tmp/dw-bench-downloads-XXXXXX)"
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

node "$ROOT/bench/downloads/serve.mjs" >"$WORK/port" &
SERVER_PID=$!
for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
URL="http://127.0.0.1:$(head -n1 "$WORK/port")/file"

now_ns() { date +%s%N; }

# Warm-up: the server, the page cache and the disk's write-back settle first.
"$DRIVER" "$URL" "$WORK/ours.bin" >/dev/null
rm -f "$WORK/ours.bin"
curl -sS -o "$WORK/curl.bin" "$URL"
rm -f "$WORK/curl.bin"

ours_ns=0
curl_ns=0
peak_kib=0
for round in $(seq "$ROUNDS"); do
  t0=$(now_ns)
  line=$("$DRIVER" "$URL" "$WORK/ours.bin")
  t1=$(now_ns)
  size=$(stat -c %s "$WORK/ours.bin")
  rm -f "$WORK/ours.bin"
  [ "$size" = "$SIZE" ] || { echo "our download has $size bytes, not $SIZE" >&2; exit 1; }
  growth=${line#rss_growth_kib=}
  growth=${growth%% *}
  [ "$growth" -gt "$peak_kib" ] && peak_kib=$growth
  ours_ns=$((ours_ns + t1 - t0))
  ours_ms=$(((t1 - t0) / 1000000))

  t0=$(now_ns)
  curl -sS -o "$WORK/curl.bin" "$URL"
  t1=$(now_ns)
  rm -f "$WORK/curl.bin"
  curl_ns=$((curl_ns + t1 - t0))
  echo "round $round: ours ${ours_ms} ms (RSS growth ${growth} KiB), curl $(((t1 - t0) / 1000000)) ms"
done

node - "$SIZE" "$ROUNDS" "$ours_ns" "$curl_ns" "$peak_kib" <<'JS'
const [size, rounds, ours, curl, peak] = process.argv.slice(2).map(Number);
const mib = size / 2 ** 20;
const oursTp = (mib * rounds) / (ours / 1e9);
const curlTp = (mib * rounds) / (curl / 1e9);
const ratio = oursTp / curlTp;
console.log(`downloads: ${rounds} x ${mib.toFixed(0)} MiB from 127.0.0.1`);
console.log(`  ours  ${oursTp.toFixed(1).padStart(8)} MiB/s`);
console.log(`  curl  ${curlTp.toFixed(1).padStart(8)} MiB/s`);
console.log(`  throughput ratio ours/curl: ${ratio.toFixed(3)} (goal >= 0.9) ${ratio >= 0.9 ? 'ok' : 'BELOW GOAL'}`);
console.log(`  peak RSS growth while downloading: ${(peak / 1024).toFixed(1)} MiB (goal < 16 MiB) ${peak < 16 * 1024 ? 'ok' : 'ABOVE GOAL'}`);
JS
