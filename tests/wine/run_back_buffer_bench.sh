#!/usr/bin/env bash
# This build's DLL against another build's, side by side in one run under
# Wine on a 1280 x 1024 screen: the other DLL is copied beside the bench as
# vurozizi3r-other.dll (both link the same MinGW runtime DLLs).
# Usage: tests/wine/run_back_buffer_bench.sh BUILD_DIR OTHER.dll [--rounds N]
#   e.g. tests/wine/run_back_buffer_bench.sh build/windows-x64 \
#          /tmp/old/build/windows-x64/vurozizi3r.dll --rounds 3
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR OTHER.dll [--rounds N]}
other=${2:?usage: $0 BUILD_DIR OTHER.dll [--rounds N]}
shift 2
cp "$other" "$build/tests/wine/vurozizi3r-other.dll"
VUROZIZI3R_BENCH_SCREEN=${VUROZIZI3R_BENCH_SCREEN:-1280x1024} \
  exec "$(dirname "$0")/run_wine_bench.sh" back-buffer "$build" \
  --other vurozizi3r-other.dll "$@"
