#!/usr/bin/env bash
# The native folders include one way: the portable core (authority, assets,
# ipc, net, services) and downloads never include the app's start-up wiring or
# a platform backend; the app never includes a backend; the platform interface
# (src/platform/platform.h) stands on nothing of ours; the built-in proxy
# (src/proxy) stands on the portable core at most: no app, platform or
# downloads header and nothing of GTK or WebKit.
set -u
src="$1/src"
fail=0
check() {  # folder or file, forbidden include prefix
  local hits
  hits=$(grep -rnE "#include \"$2" "$src/$1")
  if [ -n "$hits" ]; then
    echo "src/$1 must not include $2:"
    echo "$hits"
    fail=1
  fi
}
for folder in core downloads; do
  check "$folder" "app/"
  check "$folder" "platform/gtk/"
done
check app "platform/gtk/"
check platform/platform.h "(core|app|downloads|platform|proxy)/"
check proxy "app/"
check proxy "platform/"
check proxy "downloads/"
gtk=$(grep -rnE "#include <(gtk|gdk|glib|webkit|JavaScriptCore)" "$src/proxy")
if [ -n "$gtk" ]; then
  echo "src/proxy must not include GTK or WebKit:"
  echo "$gtk"
  fail=1
fi
exit $fail
