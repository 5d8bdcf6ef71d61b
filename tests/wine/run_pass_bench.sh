#!/usr/bin/env bash
# Runs the pass-cost benchmark (and, with --working-set, the working-set
# comparison of the library against bare Direct3D 9 calls) under Wine on a
# private Xvfb display and WINEPREFIX, then stops both.
#
# Usage: tests/wine/run_pass_bench.sh BUILD_DIR [bench arguments...]
#   e.g. tests/wine/run_pass_bench.sh build/windows-x64 --rounds 3
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [arguments]}" && pwd)
shift
bench="$build/tests/wine/vurozizi3r-wine-pass-bench.exe"
[ -f "$bench" ] || { echo "no $bench: build the windows-x64 preset first" >&2; exit 1; }
work="$build/tests/wine/bench"
mkdir -p "$work/wineprefix"
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
unset WINEDLLOVERRIDES

xvfb_pid=""
wineserver_pid=""
stop() {
  if [ -n "$wineserver_pid" ]; then
    wineserver -k 2>/dev/null || true
    wait "$wineserver_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  exec 3<&- 2>/dev/null || true
}
trap stop EXIT

# Xvfb picks a free display and writes its number to the pipe when ready.
fifo="$work/displayfd"
rm -f "$fifo"; mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$fifo" 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3<"$fifo"
read -r -t 30 display <&3 || { echo "Xvfb gave no display number" >&2; exit 1; }
rm -f "$fifo"
export DISPLAY=":$display"

boot() {
  wineserver --foreground --persistent &
  wineserver_pid=$!
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$work/wineboot.log" 2>&1
}
if ! boot; then
  # A prefix made before Wine's 32-bit side was installed no longer starts,
  # not even wineboot: it is made anew.
  grep -q "could not load kernel32.dll" "$work/wineboot.log" ||
    { cat "$work/wineboot.log" >&2; exit 1; }
  echo "wine prefix $WINEPREFIX does not start: making it anew" >&2
  wineserver -k 2>/dev/null || true
  wait "$wineserver_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  boot || { cat "$work/wineboot.log" >&2; exit 1; }
fi

wine "$bench" "$@"
