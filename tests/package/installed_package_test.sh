#!/usr/bin/env bash
# The package as a user gets it: built by CPack, unpacked with dpkg -x into a
# scratch root (no build tree on the paths the programs see), each program
# started from there far enough to show it found what it needs.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg >/dev/null; then
  echo "SKIP: dpkg-deb is not available, the Debian package cannot be built or unpacked"
  exit 77
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A private package folder, so a parallel scripts/package is not disturbed.
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack"; }
DEB=$(ls "$WORK"/out/storeroom_*_amd64.deb)
echo "package: $(basename "$DEB")"

# Dependencies a clean machine must pull in.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for dep in libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql libsodium23 libxlsxwriter libzip libfreexl fonts-noto-cjk \
           libqt6charts6 libqt6svg6 libqt6sql6-odbc tdsodbc unixodbc; do
  [[ "$DEPENDS" == *"$dep"* ]] || fail "Depends lacks $dep: $DEPENDS"
done
# Nothing under the app home or /usr/local, no maintainer script that could touch users' files.
dpkg-deb -c "$DEB" | awk '{print $6}' | grep -Ev '^\./(usr/(bin|share)/|usr/$|$)' && fail "unexpected paths in the package"
dpkg-deb -I "$DEB" | grep -Eq 'postrm|prerm|postinst|preinst' && fail "maintainer scripts in the package"

# lintian, when installed, must find no errors (warnings are allowed).
if command -v lintian >/dev/null; then
  lintian --fail-on error "$DEB" || fail "lintian reports errors"
else
  echo "lintian is not installed: the package is not checked by it"
fi

ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT"
for f in usr/bin/storeroom usr/bin/storeroom-account usr/bin/storeroom-admin \
         usr/share/storeroom/help/index.html usr/share/storeroom/help/bill-keys.html usr/share/storeroom/sql/schema.sql \
         usr/share/storeroom/reports/StockIn.json usr/share/applications/storeroom.desktop \
         usr/share/applications/storeroom-account.desktop usr/share/icons/hicolor/scalable/apps/storeroom.svg \
         usr/share/doc/storeroom/copyright usr/share/doc/storeroom/changelog.gz; do
  [ -e "$ROOT/$f" ] || fail "$f is missing from the package"
done

HOME_DIR="$WORK/home"
export HOME="$WORK/user" XDG_DATA_HOME="$WORK/user/.local/share"
"$ROOT/usr/bin/storeroom-account" --home "$HOME_DIR" create 演示 --demo | grep -q '已建立' || fail "storeroom-account create"
"$ROOT/usr/bin/storeroom-admin" --home "$HOME_DIR" --account 演示 --operator admin Proc_CheckStock >/dev/null \
  || fail "storeroom-admin Proc_CheckStock"

# The client offscreen: login as admin, the main window, then F1 — the help
# index must come from the unpacked tree's share/storeroom/help.
SHOTS="$WORK/shots"
OUT=$(STOREROOM_SCREENSHOT_DIR="$SHOTS" STOREROOM_AUTOLOGIN=admin STOREROOM_SCREENSHOT_HELP=1 \
      timeout 120 "$ROOT/usr/bin/storeroom" --home "$HOME_DIR" 2>"$WORK/client.err") \
  || { cat "$WORK/client.err"; fail "the installed client did not reach its help page"; }
echo "$OUT"
[ -s "$SHOTS/login.png" ] || fail "no login screen"
[[ "$OUT" == *"使用说明 - 帮助"* ]] || fail "the installed client did not find its help pages: $OUT"
echo "OK: installed programs found their assets"
