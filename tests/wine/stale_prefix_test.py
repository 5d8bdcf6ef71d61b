#!/usr/bin/env python3
"""The harness's prefix recovery: a Wine prefix made before Wine's 32-bit side
was installed has no 32-bit system DLLs, and in it nothing starts, wineboot
included ("could not load kernel32.dll"). Such a template prefix is made here
(a copy of the shared one with its 32-bit system folder emptied, in a folder
of templates of this test's own), and the harness must notice it when a copy
of it boots, make the template anew, and run the 32-bit host in it. The
test's templates are removed at the end.

Usage: stale_prefix_test.py --harness run_scenes.py --host HOST.exe --work DIR
"""

import argparse
import contextlib
import importlib.util
import io
import os
import shutil
import subprocess
import sys


def load_harness(path):
    spec = importlib.util.spec_from_file_location("wine_harness", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    harness = load_harness(args.harness)
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # The shared template, copied (made first if need be) into this test's
    # own folder of templates, then made stale there.
    prefixes = os.path.join(work, "prefixes")
    platform = harness.Platform(work)
    try:
        platform.start()
    finally:
        platform.stop()
    own = harness.PrefixTemplate(prefixes)
    os.makedirs(prefixes)
    platform.template.copy_to(own.path, platform.env)
    syswow64 = os.path.join(own.path, "drive_c", "windows", "syswow64")
    if not os.path.exists(os.path.join(syswow64, "kernel32.dll")):
        print("FAIL a fresh prefix has no 32-bit kernel32.dll: is wine32 installed?")
        return 1
    for name in os.listdir(syswow64):
        path = os.path.join(syswow64, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)

    platform = harness.Platform(work, prefixes=prefixes)
    said = io.StringIO()
    try:
        with contextlib.redirect_stdout(said):
            _, seconds = platform.start()
        scenes = harness.list_scenes(platform, args.host)
    except (RuntimeError, subprocess.SubprocessError) as failure:
        print("FAIL the stale prefix was not recovered: %s" % failure)
        return 1
    finally:
        platform.stop()
        shutil.rmtree(prefixes, ignore_errors=True)
    sys.stdout.write(said.getvalue())
    if harness.STALE_PREFIX_SIGN not in said.getvalue():
        print("FAIL the harness did not say it made the prefix anew")
        return 1
    if not scenes:
        print("FAIL the 32-bit host listed no scenes in the new prefix")
        return 1
    print("stale prefix made anew in %.1f s; the 32-bit host lists %d scenes"
          % (seconds, len(scenes)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
