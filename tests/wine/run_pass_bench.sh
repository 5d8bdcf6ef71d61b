#!/usr/bin/env bash
# The pass-cost benchmark (with --working-set, the library against bare
# Direct3D 9 calls) under Wine.
# Usage: tests/wine/run_pass_bench.sh BUILD_DIR [bench arguments...]
#   e.g. tests/wine/run_pass_bench.sh build/windows-x64 --rounds 3
exec "$(dirname "$0")/run_wine_bench.sh" pass "$@"
