#!/usr/bin/env bash
# The C interface's shader path against its surface path (vz_draw_frame
# beside two memcpy, passes of nine sub-views, memory) under Wine.
# Usage: tests/wine/run_draw_path_bench.sh BUILD_DIR [bench arguments...]
#   e.g. tests/wine/run_draw_path_bench.sh build/windows-x86 --part frame --rounds 3
exec "$(dirname "$0")/run_wine_bench.sh" draw-path "$@"
