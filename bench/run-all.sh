#!/usr/bin/env bash
# Every benchmark, one after the other. Each prints its own ratio against a
# baseline run side by side. Usage: bench/run-all.sh [test build dir]
set -uo pipefail
cd "$(dirname "$0")/.."
TEST_BUILD=${1:-build/test}
# The real-host benches run under one Xvfb each; -noreset keeps the server up
# when a host quits, where a reset would refuse the next host's connection.
XVFB=(xvfb-run -a -s "-noreset -screen 0 1400x900x24")
status=0
run() {
  echo; echo "== $1"; shift
  "$@" || { echo "(failed: $*)"; status=1; }
}
run "start-up: exec to the page's first call, ours vs a minimal WebKitGTK host" bash bench/startup/run.sh "$TEST_BUILD" 15
run "serving the largest embedded file" bash -c "cmake --build '$TEST_BUILD' --target bench_serve_assets >/dev/null && '$TEST_BUILD/bench/bench_serve_assets'"
run "command channel: 16 MiB through the page's fetch vs curl; small command round trip" bash bench/channel/run.sh "$TEST_BUILD"
run "downloads: 1 GiB, ours vs curl -o" env BUILD_DIR="$TEST_BUILD" bash bench/downloads/run.sh
run "data: catalog and thread processing vs JSON.parse" node bench/data/parse-and-store.mjs
run "filters: 50 rules over 3,000 posts vs building the filter texts" node bench/filters/filter-engine.mjs
run "comments: parsing and element building over 3,000 posts and a 60 KB unclosed comment vs htmlToText" node bench/reader/comment-parse.mjs
run "reply tree: the 3,000-post thread's opening post, cards vs plain rows (jsdom)" node bench/reader/reply-tree.mjs
run "For You: a cold build and a warm rebuild over 18 catalogs vs fetching and parsing them alone" node bench/library/foryou-build.mjs
run "browse: Home with every 4chan board and the 150-thread catalog, previews on vs off (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/browse/home-catalog.mjs
run "catalog open: /g/'s 150 cards, navigation to the filled pane vs a plain page of the same cards, cold and warm (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/browse/catalog-open.mjs
run "catalog scroll: frames while a script scrolls /g/'s catalog in each view mode vs a plain page of the same cards, compositing off and on (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/browse/catalog-scroll.mjs
run "home scroll: frames while a script scrolls Home with every 4chan board vs a plain page of the same board cards, 1400x900 and 800x600, compositing off and on (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/browse/home-scroll.mjs
run "thread page: the 3,000-post thread vs a plain list of its comments; rows re-rendered by a refresh (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/reader/thread-page.mjs
run "thread scroll: frames while a script scrolls the 3,000-post thread vs the plain list, compositing off and on (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/reader/thread-scroll.mjs
run "searches: a keystroke to the field and the result painted, the thread's and the catalog's search vs plain pages filtering the same texts (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/reader/search-keystroke.mjs
run "searches, the slowest keystroke: \"kettle\" typed and erased at 1400x900, each round's worst keystroke to the field painted, the thread's and the catalog's search vs the plain pages (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/reader/search-keystroke-worst.mjs
run "snapshots: a history save to disk with 25 snapshots of 3,000 posts stored vs none (real host, Xvfb)" "${XVFB[@]}" node bench/library/snapshot-store-cost.mjs
run "saved searches: one scan of 20 searches over 10 catalogs vs fetching and parsing them (real host, Xvfb)" "${XVFB[@]}" node bench/library/saved-search-scan.mjs
run "page size: the product page's files in Brotli as the host embeds them, all files and the main chunk" node bench/page/page-size.mjs
run "memory: total PSS at Home, ours vs the bare WebKitGTK host showing a plain page of the boards (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/memory/pss-home.mjs
run "media viewer open: a click on a thread's thumbnail to the picture and to the full image shown vs a plain overlay of the same image (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/reader/viewer-open.mjs
run "memory: total PSS with the 3,000-post thread open at its middle, ours vs the bare WebKitGTK host showing its posts as a static page (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/memory/pss-thread.mjs
run "memory: PSS left behind by opening 20 threads one after another, on the board's catalog before and after (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/memory/pss-threads-opened.mjs
run "media viewer: 100 steps to the full image vs a plain page of the host; web process memory after 500 vs 10 steps (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/reader/viewer-steps.mjs
run "built-in proxy: opening the 3,000-post thread through it vs through the proxy fixture, side by side (real host, Xvfb)" env DW_TEST_BUILD="$TEST_BUILD" "${XVFB[@]}" node bench/proxy/thread-open.mjs
run "built-in proxy: each engine's translation per post vs JSON.parse in Node of the same bytes (and vs a native parse)" node bench/proxy/translate-vs-json-parse.mjs "$TEST_BUILD"
run "built-in proxy: the answer cache filled with more than 32 MiB holds at most 32 MiB" bash -c "cmake --build '$TEST_BUILD' --target bench_proxy_cache >/dev/null && '$TEST_BUILD/bench/bench_proxy_cache'"
exit $status
