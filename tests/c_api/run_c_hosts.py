#!/usr/bin/env python3
"""Plays the scenes of several Wine test hosts on one Xvfb and one booted
WINEPREFIX, with the scene suite's own machinery (tests/wine/run_scenes.py:
its Platform, SceneRun and checks of the screen), and fails when any scene
fails.

Usage: run_c_hosts.py --harness run_scenes.py --work FOLDER
                      [--dll-overrides OVERRIDES] [--env NAME=VALUE ...]
                      [--log-sign TEXT] HOST.exe...
--dll-overrides and --env are the hosts' WINEDLLOVERRIDES and further
variables, as in run_scenes.py. With --log-sign a scene passes only when the
host's log (its stderr) holds a line that begins with TEXT, and those lines
are printed: the tests' d3d9.dll writes "d3d9 stand-in: ..." when it refuses
YV12, so a host that ran on another d3d9.dll fails.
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


def signed_lines(host_work, scene, sign):
    """The lines of a scene's log that begin with `sign`."""
    try:
        with open(os.path.join(host_work, scene + ".log"),
                  errors="replace") as log:
            return [line.rstrip("\r\n") for line in log
                    if line.startswith(sign)]
    except OSError:
        return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--dll-overrides", default="",
                        help="WINEDLLOVERRIDES for the hosts")
    parser.add_argument("--env", action="append", default=[],
                        metavar="NAME=VALUE",
                        help="a variable of the hosts' environment")
    parser.add_argument("--log-sign", default="",
                        help="a line every scene's log must begin one with")
    parser.add_argument("hosts", nargs="+")
    args = parser.parse_args()
    harness = load_harness(args.harness)
    try:
        host_variables = harness.host_environment(args.env)
    except ValueError as error:
        parser.error(str(error))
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
        if args.dll_overrides:
            platform.env["WINEDLLOVERRIDES"] = args.dll_overrides
        platform.env.update(host_variables)
        for host in args.hosts:
            name = os.path.splitext(os.path.basename(host))[0]
            for scene in harness.list_scenes(platform, host):
                scene_started = time.monotonic()
                # Each host keeps its logs and screenshots in a folder of its own.
                host_work = os.path.join(work, name)
                os.makedirs(host_work, exist_ok=True)
                run = harness.SceneRun(platform, host, host_work, scene)
                ok = run.play()
                if args.log_sign:
                    signs = signed_lines(host_work, scene, args.log_sign)
                    run.notes.extend(signs)
                    if not signs:
                        run.failures.append(
                            "no line of the log begins with %r: the host did"
                            " not run on the d3d9.dll meant" % args.log_sign)
                        ok = False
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
