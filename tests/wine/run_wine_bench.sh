#!/usr/bin/env bash
# Runs one of the Wine benchmark hosts under Wine on a private Xvfb display
# and a copy of the shared WINEPREFIX (tests/wine/run_scenes.py), then stops
# both. A 32-bit build runs under the same Wine
# (the i386 side installed by scripts/setup).
#
# Usage: tests/wine/run_wine_bench.sh frame|pass|back-buffer|draw-path BUILD_DIR [arguments...]
#   frame: DrawFrame beside two memcpy (run_frame_bench.sh)
#   pass:  the pass cost, and with --working-set the library against bare
#          Direct3D 9 calls (run_pass_bench.sh)
#   back-buffer: this build's DLL against another's (run_back_buffer_bench.sh)
#   draw-path: the C interface's shader path against its surface path
#          (run_draw_path_bench.sh)
# The screen is 1024x768 unless VUROZIZI3R_BENCH_SCREEN says another WxH.
set -euo pipefail
usage="usage: $0 frame|pass|back-buffer|draw-path BUILD_DIR [arguments]"
# The frame bench runs beside the tests' d3d9.dll (frame-bench-host/), which
# Wine loads instead of its own with d3d9=n,b; without it the bench times
# every call and says so.
overrides=""
case "${1:?$usage}" in
  frame) exe=frame-bench-host/vurozizi3r-wine-frame-bench.exe; prefix_dir=frame-bench
         overrides=d3d9=n,b ;;
  pass) exe=vurozizi3r-wine-pass-bench.exe; prefix_dir=bench ;;
  back-buffer) exe=vurozizi3r-wine-back-buffer-bench.exe; prefix_dir=bench ;;
  draw-path) exe=vurozizi3r-wine-draw-path-bench.exe; prefix_dir=bench ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
build=$(cd "${2:?$usage}" && pwd)
shift 2
bench="$build/tests/wine/$exe"
[ -f "$bench" ] || { echo "no $bench: build a windows preset first" >&2; exit 1; }
work="$build/tests/wine/$prefix_dir"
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
Xvfb -displayfd 4 -screen 0 "${VUROZIZI3R_BENCH_SCREEN:-1024x768}x24" -nolisten tcp 4>"$fifo" 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3<"$fifo"
read -r -t 30 display <&3 || { echo "Xvfb gave no display number" >&2; exit 1; }
rm -f "$fifo"
export DISPLAY=":$display"

# A copy of the Wine prefix the tests share (made once; about 9 MB a copy).
python3 "$(dirname "$0")/run_scenes.py" --copy-prefix "$WINEPREFIX" >"$work/copy.log" 2>&1 ||
  { cat "$work/copy.log" >&2; exit 1; }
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

if [ -n "$overrides" ]; then
  WINEDLLOVERRIDES="$overrides" wine "$bench" "$@"
else
  wine "$bench" "$@"
fi
