#!/usr/bin/env python3
"""Plays the scenes of several Wine test hosts on one Xvfb and one booted
WINEPREFIX, with the scene suite's own machinery (tests/wine/run_scenes.py:
its Platform, SceneRun and checks of the screen), and fails when any scene
fails.

Usage: run_c_hosts.py --harness run_scenes.py --work FOLDER HOST.exe...
"""

import argparse
import importlib.util
import os
import sys
import time


def load_harness(path):
    spec = importlib.util.spec_from_file_location("wine_harness", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("hosts", nargs="+")
    args = parser.parse_args()
    harness = load_harness(args.harness)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)

    harness.exit_on_signals()

    started = time.monotonic()
    platform = harness.Platform(work)
    failed = []
    played = 0
    try:
        display, boot_seconds = platform.start()
        print("Xvfb on :%s, wineboot -i took %.1f s" % (display, boot_seconds),
              flush=True)
        for host in args.hosts:
            name = os.path.splitext(os.path.basename(host))[0]
            for scene in harness.list_scenes(platform, host):
                scene_started = time.monotonic()
                # Each host keeps its logs and screenshots in a folder of its own.
                host_work = os.path.join(work, name)
                os.makedirs(host_work, exist_ok=True)
                run = harness.SceneRun(platform, host, host_work, scene)
                ok = run.play()
                played += 1
                print("%s %s %s (%.1f s)" % ("PASS" if ok else "FAIL", name,
                                             scene,
                                             time.monotonic() - scene_started),
                      flush=True)
                for note in run.notes:
                    print("     " + note, flush=True)
                for failure in run.failures:
                    print("     " + failure, flush=True)
                if not ok:
                    failed.append("%s:%s" % (name, scene))
    finally:
        platform.stop()
    print("%d scenes, %d failed%s; took %.1f s" % (
        played, len(failed), (": " + " ".join(failed)) if failed else "",
        time.monotonic() - started), flush=True)
    return 1 if failed or played == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
