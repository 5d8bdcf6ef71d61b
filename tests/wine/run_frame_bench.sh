#!/usr/bin/env bash
# The frame-path benchmark (DrawFrame beside two memcpy) under Wine.
# Usage: tests/wine/run_frame_bench.sh BUILD_DIR [bench arguments...]
#   e.g. tests/wine/run_frame_bench.sh build/windows-x86 --rounds 21
exec "$(dirname "$0")/run_wine_bench.sh" frame "$@"
