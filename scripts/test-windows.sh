#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows part of the tests: cross-builds the component library, its
# platform and its test suites with MinGW-w64 for 64-bit and for 32-bit
# Windows and runs both under Wine at once (the 32-bit build under 32-bit
# Wine, registering in the 32-bit view), each in a Wine prefix of its own
# that is removed at the end. CTest's results, its report
# (windows-tests.log) and the dialogs' screenshots (screenshots/) stay in
# BUILD_DIR (default: build-win) and BUILD_DIR32 (build-win32).
#
#   bash scripts/test-windows.sh [BUILD_DIR]
#
# QUARVIK_JOBS sets the parallel jobs of each build (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-win}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
build32="${build}32"

# 32-bit Wine is Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -eq 0 ]; then
    dpkg --add-architecture i386
    apt-get update -qq
  else
    echo "ERROR: 32-bit Wine needs the i386 architecture: run as root" \
         "'dpkg --add-architecture i386 && apt-get update'" >&2
    exit 1
  fi
fi
# libwine-dev: the IDL files widl imports (oaidl.idl); googletest: sources.
packages=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
          mingw-w64-tools wine64 wine wine32:i386 libwine-dev googletest xvfb)
. scripts/packages.sh
install_packages "${packages[@]}"

wine_bin=/usr/lib/wine/wine64
wineserver_bin=/usr/lib/wine/wineserver64
[ -x "$wineserver_bin" ] || wineserver_bin=$(command -v wineserver)

# Two fresh prefixes, one for each build's tests, so that both run at once
# (the COM tests of each register the server), and a home of their own
# (Wine links a prefix's Desktop and Documents to $HOME and writes menu
# entries there).
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarvik-wine-XXXXXX")
export HOME="$scratch/home" WINEARCH=win64
export WINEDEBUG=-all,err+module
# No Mono or Gecko prompts, no menu entries; without winedbg a crashing
# program ends with a failure code instead of, now and then, 0.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
mkdir -p "$HOME"
prefixes=("$scratch/prefix64" "$scratch/prefix32")

display_pid=
cleanup() {
  # Only our prefixes' servers and their programs end here, then our
  # display.
  local prefix
  for prefix in "${prefixes[@]}"; do
    [ -d "$prefix" ] || continue
    WINEPREFIX="$prefix" "$wineserver_bin" -k >/dev/null 2>&1 || true
    WINEPREFIX="$prefix" "$wineserver_bin" -w >/dev/null 2>&1 || true
  done
  if [ -n "$display_pid" ]; then
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
  3>"$scratch/display" </dev/null >/dev/null 2>&1 &
display_pid=$!
# Until it has written its number, or has ended (however loaded the machine).
while [ "$(wc -l <"$scratch/display")" -lt 1 ] &&
  kill -0 "$display_pid" 2>/dev/null; do sleep 0.1; done
[ -s "$scratch/display" ] || { echo "ERROR: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"

wine() { setarch x86_64 -R "$wine_bin" "$@"; }

# make_prefix DIR: a fresh prefix with Wine's X11 driver on our display (the
# dialogs' windows are drawn, so that their screenshots show them) and no
# crash dialog; a persistent server, with the prefix's services started
# outside CTest (they would otherwise hold each test's output open for
# seconds).
make_prefix() {
  export WINEPREFIX=$1
  mkdir -p "$WINEPREFIX"
  printf '%s\n' 'WINE REGISTRY Version 2' '' '#arch=win64' '' \
    '[Software\\Wine\\Drivers]' '"Graphics"="x11"' '' \
    '[Software\\Wine\\WineDbg]' '"ShowCrashDialog"=dword:00000000' '' \
    > "$WINEPREFIX/user.reg"
  "$wineserver_bin" -p </dev/null >/dev/null 2>&1
  wine wineboot --init </dev/null >/dev/null 2>&1
  # One windowed program for the whole run keeps the desktop process
  # alive; without it, windows made after a few idle seconds hang. The
  # prefix's server ends it.
  wine notepad.exe </dev/null >/dev/null 2>&1 &
}
# Made while the builds run.
make_prefix "${prefixes[0]}" &
prefix64_pid=$!
make_prefix "${prefixes[1]}" &
prefix32_pid=$!

jobs=${QUARVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset mingw -B "$build" >/dev/null
cmake --preset mingw32 -B "$build32" >/dev/null
# Both builds at once; each fails the run on its own.
cmake --build "$build" -j "$jobs" &
build64_pid=$!
cmake --build "$build32" -j "$jobs" &
build32_pid=$!
built=0
wait "$build64_pid" || built=$?
wait "$build32_pid" || built=$?
wait "$prefix64_pid" || built=$?
wait "$prefix32_pid" || built=$?
[ "$built" -eq 0 ]

# Both test runs at once, each in its prefix; each run's report is shown
# whole when both are done (and kept in its build folder). A test that hangs
# is stopped after 300 s: the longest (the registration tests, a dozen Wine
# programs one after another) take some 30 s on an idle machine, and CI
# machines run at a load of up to 60.
WINEPREFIX="${prefixes[0]}" ctest --test-dir "$build" --output-on-failure \
  -j "$jobs" --timeout 300 >"$build/windows-tests.log" 2>&1 &
tests64_pid=$!
WINEPREFIX="${prefixes[1]}" ctest --test-dir "$build32" --output-on-failure \
  -j "$jobs" --timeout 300 >"$build32/windows-tests.log" 2>&1 &
tests32_pid=$!
status=0
wait "$tests64_pid" || status=$?
wait "$tests32_pid" || status=$?
echo "== 64-bit ($build)"
cat "$build/windows-tests.log"
echo "== 32-bit ($build32)"
cat "$build32/windows-tests.log"
exit "$status"
