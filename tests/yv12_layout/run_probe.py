#!/usr/bin/env python3
"""Runs the YV12 layout probe under Wine on an Xvfb display started by the
scene suite's harness (its Platform), prints what it measured, and fails
when the probe could not measure, a width that is a multiple of 4 read
wrong (the conversion no longer follows Direct3D 9's layout there), or a
height that is a multiple of 4 from 8 up showed a tinted row.

Widths of 4k + 2 are reported, not judged: Wine reads their odd chroma rows
one byte early (docs/colour.md, "Narrow pictures under Wine"). So are the
heights 2, 4 and 6, whose every row Wine tints, and the others of 4k + 2,
tinted at the top and near the bottom (docs/colour.md, "Short pictures
under Wine"). If either comes right, a note says that section is out of
date.

Usage: run_probe.py --harness run_scenes.py --work FOLDER PROBE.exe
"""

import argparse
import importlib.util
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("probe")
    args = parser.parse_args()
    spec = importlib.util.spec_from_file_location("wine_harness", args.harness)
    harness = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(harness)
    harness.exit_on_signals()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    platform = harness.Platform(work)
    try:
        platform.start()
        result = subprocess.run(["wine", args.probe], env=platform.env,
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL,
                                timeout=harness.scaled(120))
    finally:
        platform.stop()
    lines = result.stdout.decode(errors="replace").replace("\r", "").splitlines()
    for line in lines:
        print(line)
    narrow_right = True
    for line in lines:
        fields = line.split()
        if fields[:1] == ["width"] and int(fields[1]) % 4 == 2:
            narrow_right = narrow_right and set(fields[7]) == {"B"}
    short_right = True
    for line in lines:
        fields = line.split()
        if fields[:1] == ["height"] and int(fields[1]) in (2, 4, 6):
            short_right = short_right and fields[3] == "0"
    if narrow_right and "result ok" in lines:
        print("note: widths of 4k + 2 now read right: docs/colour.md's "
              "'Narrow pictures under Wine' is out of date")
    if short_right and "result ok" in lines:
        print("note: heights 2, 4 and 6 now read right: docs/colour.md's "
              "'Short pictures under Wine' is out of date")
    # A SIGKILL from Wine's server while the probe exited comes after its
    # result.
    exited = (result.returncode == 0 or
              harness.killed_while_exiting(result.returncode))
    return 0 if exited and "result ok" in lines else 1


if __name__ == "__main__":
    sys.exit(main())
