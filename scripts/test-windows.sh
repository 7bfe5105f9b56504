#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows part of the tests: cross-builds the component library, its
# platform and its test suites with MinGW-w64 and runs them under Wine, in a
# Wine prefix of their own that is removed at the end. CTest's results stay
# in BUILD_DIR (default: build-win).
#
#   bash scripts/test-windows.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-win}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

# libwine-dev: the IDL files widl imports (oaidl.idl); googletest: sources.
packages=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine
          libwine-dev googletest)
. scripts/packages.sh
install_packages "${packages[@]}"

wine_bin=/usr/lib/wine/wine64
wineserver_bin=/usr/lib/wine/wineserver64
[ -x "$wineserver_bin" ] || wineserver_bin=$(command -v wineserver)

# A fresh prefix, and a home of its own (Wine links the prefix's Desktop and
# Documents to $HOME and writes menu entries there).
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarvik-wine-XXXXXX")
export WINEPREFIX="$scratch/prefix" HOME="$scratch/home" WINEARCH=win64
export WINEDEBUG=-all,err+module
# No Mono or Gecko prompts, no menu entries; without winedbg a crashing
# program ends with a failure code instead of, now and then, 0.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
mkdir -p "$WINEPREFIX" "$HOME"
# The null graphics driver: windows exist (a message box can be found and
# pressed) without a display. No crash dialog.
printf '%s\n' 'WINE REGISTRY Version 2' '' '#arch=win64' '' \
  '[Software\\Wine\\Drivers]' '"Graphics"="null"' '' \
  '[Software\\Wine\\WineDbg]' '"ShowCrashDialog"=dword:00000000' '' \
  > "$WINEPREFIX/user.reg"

keeper_pid=
cleanup() {
  # Only this prefix's server and its programs end here.
  "$wineserver_bin" -k >/dev/null 2>&1 || true
  "$wineserver_bin" -w >/dev/null 2>&1 || true
  if [ -n "$keeper_pid" ]; then wait "$keeper_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

wine() { setarch x86_64 -R "$wine_bin" "$@"; }

# A persistent server, with the prefix's services started outside CTest
# (they would otherwise hold each test's output open for seconds).
"$wineserver_bin" -p </dev/null >/dev/null 2>&1
wine wineboot --init </dev/null >/dev/null 2>&1
# One windowed program for the whole run keeps the desktop process alive;
# without it, windows made after a few idle seconds hang.
wine notepad.exe </dev/null >/dev/null 2>&1 &
keeper_pid=$!

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset mingw -B "$build" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120
