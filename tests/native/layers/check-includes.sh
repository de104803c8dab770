#!/usr/bin/env bash
# The native folders include one way: the portable core (authority, assets,
# ipc, net, services) and downloads never include the app's start-up wiring or a
# platform backend; the app never includes a backend; the platform interface
# (src/platform/platform.h) stands on nothing of ours.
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
[ -d "$src/proxy" ] && { check proxy "app/"; check proxy "platform/"; }
exit $fail
