#!/usr/bin/env python3
"""Runs the shader check (shader_check.cc) under Wine on a display and a copy
of the shared prefix started by the scene suite's harness (its Platform),
prints what it found, and fails unless it ends with "result ok".

Usage: run_shader_check.py --harness run_scenes.py --work FOLDER CHECK.exe
"""

import argparse
import importlib.util
import os
import subprocess
import sys

TIMEOUT_S = 120


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("check")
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
        result = subprocess.run(["wine", args.check], env=platform.env,
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=TIMEOUT_S)
    finally:
        platform.stop()
    lines = result.stdout.decode(errors="replace").replace("\r", "").splitlines()
    for line in lines:
        print(line)
    return 0 if result.returncode == 0 and lines[-1:] == ["result ok"] else 1


if __name__ == "__main__":
    sys.exit(main())
