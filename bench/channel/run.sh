#!/usr/bin/env bash
# Channel benchmark under its own Xvfb: the page's fetch against curl, the web
# view's own fetch and libcurl alone, the small-command round trip, then the
# transport probe (custom-scheme reply against a script message handler's reply),
# the hand-over floor (handover_probe.c: what the bulk path's hand-over alone
# costs, with bodies already in sealed files), then the built-in proxy's media
# relay against curl (relay.mjs).
# Usage: bench/channel/run.sh [test build dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
export DW_TEST_BUILD=${1:-build/test}
ROUNDS=${2:-9}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cc -O2 -o "$OUT/curl_many" bench/channel/curl_many.c $(pkg-config --cflags --libs libcurl)
cc -O2 -o "$OUT/probe" bench/channel/transport_probe.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
mkdir -p "$OUT/handover"
cc -O2 -o "$OUT/handover_probe" bench/channel/handover_probe.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
cc -O2 -shared -fPIC -I src/platform/gtk/web_extension -o "$OUT/handover/handover_probe.so" \
  bench/channel/handover_probe_ext.c src/platform/gtk/web_extension/mapped_body.c \
  $(pkg-config --cflags --libs webkit2gtk-web-extension-4.1)
DW_CURL_MANY="$OUT/curl_many" xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/channel/run.mjs --rounds "$ROUNDS"
echo "transport probe (16 MiB, ms; kinds: what the page received):"
NO_AT_BRIDGE=1 xvfb-run -a -s "-noreset -screen 0 1400x900x24" "$OUT/probe" "$ROUNDS"
echo "hand-over floor (bodies already in sealed files, one user message each, no HTTP; ms):"
NO_AT_BRIDGE=1 xvfb-run -a -s "-noreset -screen 0 1400x900x24" "$OUT/handover_probe" "$ROUNDS" "$OUT/handover"
xvfb-run -a -s "-noreset -screen 0 1400x900x24" node bench/channel/relay.mjs --rounds "$ROUNDS"
