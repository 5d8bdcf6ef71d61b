#!/usr/bin/env python3
"""Runs the decoration benchmark (decoration_bench.cc) of a Windows build under
Wine on a display and a copy of the shared prefix started by the scene suite's
harness (its Platform), and prints what it measured. Not a test.

Usage: tests/wine/run_decoration_bench.py BUILD_DIR [bench arguments...]
  e.g. tests/wine/run_decoration_bench.py build/windows-x86 --rounds 5
The screen is 1408x832 unless VUROZIZI3R_BENCH_SCREEN says another WxH: the
1280x720 window at (64, 48) fits, and the view's back buffer (the virtual
screen) is not much larger than the window.
"""

import importlib.util
import os
import subprocess
import sys

DEFAULT_SCREEN = (1408, 832)
TIMEOUT_S = 1800


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    bench = os.path.join(build, "tests", "wine", "vurozizi3r-wine-decoration-bench.exe")
    if not os.path.isfile(bench):
        print("no %s: build a windows preset first" % bench, file=sys.stderr)
        return 1
    spec = importlib.util.spec_from_file_location(
        "wine_harness", os.path.join(here, "run_scenes.py"))
    harness = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(harness)
    harness.exit_on_signals()
    work = os.path.join(build, "tests", "wine", "decoration-bench")
    os.makedirs(work, exist_ok=True)
    screen = DEFAULT_SCREEN
    given = os.environ.get("VUROZIZI3R_BENCH_SCREEN", "")
    if given:
        width, _, height = given.partition("x")
        screen = (int(width), int(height))
    platform = harness.Platform(work, screen=screen)
    try:
        platform.start()
        result = subprocess.run(["wine", bench] + sys.argv[2:], env=platform.env,
                                stdin=subprocess.DEVNULL, timeout=TIMEOUT_S)
    finally:
        platform.stop()
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
