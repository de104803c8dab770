#!/usr/bin/env bash
# The native folders include one way: the shell's parts (authority, assets,
# ipc, platform, services) and downloads never include the host or the GTK
# backend, the host never includes the GTK backend, the platform interface
# stands on nothing of ours, and the built-in proxy (src/proxy) includes no
# host, platform or downloads header and nothing of GTK or WebKit.
set -u
src="$1/src"
fail=0
check() {  # folder, forbidden include prefix
  local hits
  hits=$(grep -rnE "#include \"$2" "$src/$1")
  if [ -n "$hits" ]; then
    echo "src/$1 must not include $2:"
    echo "$hits"
    fail=1
  fi
}
for folder in shell downloads; do
  check "$folder" "host/"
  check "$folder" "platform/"
done
check host "platform/gtk/"
# The built-in proxy stands on the portable core at most: never the host, the
# platform layer or downloads, and no GTK or WebKit header.
check proxy "host/"
check proxy "platform/"
check proxy "downloads/"
gtk=$(grep -rnE "#include <(gtk|gdk|glib|webkit|JavaScriptCore)" "$src/proxy")
if [ -n "$gtk" ]; then
  echo "src/proxy must not include GTK or WebKit:"
  echo "$gtk"
  fail=1
fi
check shell/platform "(shell|host|downloads|platform)/"
exit $fail
