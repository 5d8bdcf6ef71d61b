#!/usr/bin/env python3
"""Runs the kernel check (kernel_check.cc) under Wine in a private prefix,
started with the scene suite's machinery (run_scenes.py: its Platform, which
also makes a stale prefix anew), and fails when the program fails, or when it
finds fewer kernel sets than /proc/cpuinfo shows the processor has.

Usage: run_kernel_check.py --harness run_scenes.py --program CHECK.exe
                           --work FOLDER
"""

import argparse
import importlib.util
import os
import subprocess
import sys
import time

# A hang guard in seconds of a quiet machine (the check takes about 5 s),
# stretched by the load (run_scenes.scaled).
TIMEOUT_S = 500
# The kernel set each /proc/cpuinfo flag makes the dispatcher able to choose.
SETS_BY_FLAG = {"sse2": "SSE2", "avx2": "AVX2"}
SETS_LINE = "kernel sets on this processor:"


def load_harness(path):
    spec = importlib.util.spec_from_file_location("wine_harness", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def sets_of_this_processor():
    flags = set()
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("flags"):
                    flags.update(line.split(":", 1)[1].split())
                    break
    except OSError:
        pass
    return ["plain"] + [name for flag, name in SETS_BY_FLAG.items()
                        if flag in flags]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    harness = load_harness(args.harness)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)

    harness.exit_on_signals()

    started = time.monotonic()
    platform = harness.Platform(work)
    try:
        display, boot_seconds = platform.start()
        print("Xvfb on :%s, wineboot -i took %.1f s" % (display, boot_seconds),
              flush=True)
        check_started = time.monotonic()
        with open(os.path.join(work, "wine.log"), "w") as log:
            result = subprocess.run(
                ["wine", args.program], env=platform.env,
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log,
                timeout=harness.scaled(TIMEOUT_S),
                preexec_fn=harness.die_with_parent)
        check_seconds = time.monotonic() - check_started
    finally:
        platform.stop()
    output = result.stdout.decode(errors="replace").replace("\r\n", "\n")
    print(output, end="" if output.endswith("\n") else "\n", flush=True)
    failures = []
    reported = "-bit kernels: " in output
    if (harness.killed_while_exiting(result.returncode) and reported and
            "FAIL" not in output and " failed" not in output):
        print("Wine's server ended the check with SIGKILL while it exited,"
              " after its report", flush=True)
    elif result.returncode != 0:
        failures.append("the check exited with %d" % result.returncode)
    found = []
    for line in output.splitlines():
        if line.startswith(SETS_LINE):
            found = line[len(SETS_LINE):].split()
    missing = [name for name in sets_of_this_processor() if name not in found]
    if missing:
        failures.append("the processor has %s, but the check ran %s" % (
            " ".join(missing), " ".join(found) or "no set"))
    for failure in failures:
        print("FAIL " + failure, flush=True)
    print("kernel check took %.1f s (%.1f s in all)" % (
        check_seconds, time.monotonic() - started), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
