#!/usr/bin/env bash
# The install test: builds the Debian package, unpacks it into a temporary
# root with the layout it has on a system (dpkg -x), and then, from the
# installed paths only (no build tree, no source tree, no VELTRAX_*
# variables, a fresh home folder):
#   - the configurator starts offscreen on emulated devices ("Demo"), finds
#     its installed skins and writes its configuration to the XDG folder;
#   - veltraxctl --emulate list works; keyflash and mouseflash --version print;
#   - the desktop entries, metainfo and man pages pass their validators, the
#     icons, completion files and udev rule are where the desktop looks, and
#     every program's libraries resolve;
#   - the package declares its library dependencies and the maintainer
#     scripts that make udev read the rule.
#
#   tools/install-test.sh [BUILD_DIR]     (default: build-pkg, configured for /usr)
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
BUILD="${1:-build-pkg}"
JOBS="${JOBS:-$(nproc)}"

bash tools/install-deps.sh

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVX_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target configurator keyflash mouseflash veltraxctl vx_default_skins \
  vx_desktop_icons
rm -f "$BUILD"/veltrax_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD"/veltrax_*.deb)
echo "package: $DEB"

WORK=$(mktemp -d /tmp/veltrax-install-test.XXXXXX)
cleanup() { rm -rf "$WORK"; }
trap cleanup EXIT
ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT"
mkdir -p "$WORK/control"
dpkg -e "$DEB" "$WORK/control"

fail() {
  echo "install test FAILED: $*" >&2
  exit 1
}
check_file() { [ -f "$ROOT/$1" ] || fail "missing $1"; }

# Where things are.
for f in usr/bin/configurator usr/bin/keyflash usr/bin/mouseflash usr/bin/veltraxctl \
         usr/share/veltrax/skins/skin_main.ini usr/share/veltrax/skins/Icon.ico \
         usr/share/applications/com.veltrax.Configurator.desktop \
         usr/share/applications/com.veltrax.KeyFlash.desktop \
         usr/share/applications/com.veltrax.MouseFlash.desktop \
         usr/share/metainfo/com.veltrax.Configurator.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/com.veltrax.Configurator.png \
         usr/share/icons/hicolor/256x256/apps/com.veltrax.KeyFlash.png \
         usr/share/icons/hicolor/16x16/apps/com.veltrax.MouseFlash.png \
         usr/share/man/man1/configurator.1 usr/share/man/man1/keyflash.1 \
         usr/share/man/man1/mouseflash.1 usr/share/man/man1/veltraxctl.1 \
         usr/share/bash-completion/completions/veltraxctl \
         usr/share/zsh/vendor-completions/_veltraxctl \
         lib/udev/rules.d/70-veltrax.rules; do
  check_file "$f"
done
[ -z "$(find "$ROOT" -path '*/usr/local/*' -print -quit)" ] || fail "files under usr/local"
[ -x "$WORK/control/postinst" ] && grep -q "udevadm trigger" "$WORK/control/postinst" \
  || fail "no postinst that triggers udev"
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt6widgets6 libqt6core6 libudev1 libusb-1.0-0; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
for p in configurator keyflash mouseflash veltraxctl; do
  if ldd "$ROOT/usr/bin/$p" | grep -q "not found"; then fail "$p: unresolved libraries"; fi
done

# Validators (those installed; tools/install-deps.sh installs them).
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$ROOT"/usr/share/applications/*.desktop 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$ROOT"/usr/share/metainfo/*.xml >"$WORK/as.log" 2>&1 \
    || fail "appstreamcli: $(cat "$WORK/as.log")"
  if grep -qE '^ *[EW]:' "$WORK/as.log"; then fail "appstreamcli: $(cat "$WORK/as.log")"; fi
fi
for page in "$ROOT"/usr/share/man/man1/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
bash -n "$ROOT/usr/share/bash-completion/completions/veltraxctl" || fail "bash completion does not parse"

# The programs, from the installed paths only, in a clean environment.
HOMEDIR="$WORK/home"
mkdir -p "$HOMEDIR" "$WORK/run"
chmod 700 "$WORK/run"
run() {
  (cd "$WORK" && env -i PATH=/usr/bin:/bin HOME="$HOMEDIR" XDG_RUNTIME_DIR="$WORK/run" \
    QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 "$@")
}

out=$(run "$ROOT/usr/bin/keyflash" --version) || fail "keyflash --version: $out"
grep -qx "keyflash [0-9.]*" <<<"$out" || fail "keyflash --version printed: $out"
out=$(run "$ROOT/usr/bin/mouseflash" --version) || fail "mouseflash --version: $out"
grep -qx "mouseflash [0-9.]*" <<<"$out" || fail "mouseflash --version printed: $out"
run "$ROOT/usr/bin/configurator" --help | grep -q -- "--skins-dir" || fail "configurator --help"
man_help=$(run "$ROOT/usr/bin/veltraxctl" --help) || fail "veltraxctl --help"
grep -q "select-profile" <<<"$man_help" || fail "veltraxctl --help lists no commands"

# The configurator first, in a home of its own: what lands in the XDG folder
# is its doing. Without its skins it ends with "Application Init Fail!!"
# and never shows the window.
out=$(run "$ROOT/usr/bin/configurator" --emulate --emulator-latency 0 Demo --exit-when-shown 2>&1) \
  || fail "configurator: $out"
grep -q "shown_ms=" <<<"$out" || fail "the configurator's window was not shown (skins not found?): $out"
for f in Default1.R17 Default1.D55 lightSyncData.bin; do
  [ -f "$HOMEDIR/.config/veltrax/$f" ] \
    || fail "configurator wrote no $f to ~/.config/veltrax: $(find "$HOMEDIR" | tr '\n' ' ')"
done

HOMEDIR="$WORK/home-ctl"
mkdir -p "$HOMEDIR"
out=$(run "$ROOT/usr/bin/veltraxctl" --emulate --emulator-latency 0 list 2>&1) \
  || fail "veltraxctl --emulate list: $out"
grep -q "Aurel mouse: firmware" <<<"$out" || fail "veltraxctl --emulate list shows no mouse: $out"
grep -q "Corvid keyboard: firmware" <<<"$out" || fail "veltraxctl --emulate list shows no keyboard: $out"

echo "install test passed"
