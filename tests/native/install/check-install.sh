#!/usr/bin/env bash
# Installs a build into a temporary PREFIX and checks what lands there: the
# executable and its web process extension, a desktop entry that desktop-file-validate accepts and whose
# Exec and Icon name the installed files, and the icons at the bundle's sizes.
#   check-install.sh <build dir>
set -euo pipefail
build=$1
app_id=com.driftwell.desktop
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# `make install` builds only the executable before installing: that alone
# must make the desktop entry and the icons.
rm -rf "$build/generated/linux" "$build/linux-desktop.stamp"
cmake --build "$build" --target driftwell >/dev/null
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
p=$tmp/prefix
[ -x "$p/bin/driftwell" ] || fail "no executable at bin/driftwell"
# The bulk path's web process extension, where the host looks for it from bin/.
ext=$p/lib/driftwell/web-extensions/driftwell-bulk.so
[ -f "$ext" ] || fail "no web process extension at lib/driftwell/web-extensions"
[ -z "$(find "$p/lib/driftwell/web-extensions" -perm /022)" ] || fail "the extension folder is writable by others"
entry=$p/share/applications/$app_id.desktop
[ -f "$entry" ] || fail "no desktop entry at share/applications/$app_id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Name)" = Driftwell ] || fail "Name is '$(key Name)'"
[ "$(key Exec)" = driftwell ] || fail "Exec '$(key Exec)' does not name the installed executable"
[ "$(key Icon)" = "$app_id" ] || fail "Icon is '$(key Icon)'"
key Categories | grep -q '^Network;' || fail "Categories is '$(key Categories)'"

# 32x32, 128x128 and 128x128@2x of the bundle: 32, 128 and 256 pixels.
for size in 32 128 256; do
  icon=$p/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ -f "$icon" ] || fail "no icon at share/icons/hicolor/${size}x${size}/apps"
  got=$(identify -format '%wx%h' "$icon")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
done
[ "$(find "$p/share/icons" -name '*.png' | wc -l)" = 3 ] || fail "icons other than the bundle's sizes"

# A staged install (DESTDIR) puts the same tree under the stage.
DESTDIR=$tmp/stage cmake --install "$build" --prefix /nonexistent-dw-prefix >/dev/null
[ -f "$tmp/stage/nonexistent-dw-prefix/share/applications/$app_id.desktop" ] || fail "DESTDIR not honoured"
[ ! -e /nonexistent-dw-prefix ] || fail "a staged install wrote outside the stage"
echo "installed and checked: $p"
