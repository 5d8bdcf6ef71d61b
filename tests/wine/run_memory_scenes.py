#!/usr/bin/env python3
"""Plays the memory scenes (memory_scenes.cc) of a gallery of N views on one
Xvfb and one copy of the shared prefix, with the scene suite's machinery
(run_scenes.py), prints what each round leaves behind, and judges the
library against the control, the same Direct3D 9 calls made without it:

  - Windows side: what VirtualQuery shows committed and private once a
    round's views are gone (the library's own heap lives there) may exceed
    the control's by at most WINDOWS_MARGIN_MIB after every round;
  - committed (resident anonymous memory): what the last round adds to what
    the round before left may exceed what it adds for the control by at most
    GROWTH_MARGIN_MIB and GROWTH_MARGIN_SHARE of the control's growth, and
    what is left at the end the control's by at most RESIDUE_MARGIN_SHARE of
    it.

The C interface's scene is played twice: with its views' default path (the
shader path under Wine) as "c", and with VUROZIZI3R_TEST_DRAW_PATH=surface
as "c-surface"; each is judged against the control. Every scene's pictures
are checked on the screen as well.

Usage: run_memory_scenes.py --harness run_scenes.py --host HOST.exe
                            --work FOLDER [--views N ...] [--rounds R]
                            [--no-judge]
"""

import argparse
import importlib.util
import os
import sys
import time

SCREEN = (1280, 1024)
DRAWERS = ("library", "c", "c-surface", "control")
# The scene a drawer plays, and the draw path its views are set to (None:
# the views' default).
SCENES = {"library": ("library", None), "c": ("c", None),
          "c-surface": ("c", "surface"), "control": ("control", None)}
DRAW_PATH_ENV = "VUROZIZI3R_TEST_DRAW_PATH"
WINDOWS_MARGIN_MIB = 1.0   # below one view's kept 1280 x 720 frame (1.3 MiB)
GROWTH_MARGIN_MIB = 16.0  # one arena chunk (6-8 MiB) comes and goes
GROWTH_MARGIN_SHARE = 0.25
RESIDUE_MARGIN_SHARE = 0.10


def load_harness(path):
    spec = importlib.util.spec_from_file_location("wine_harness", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Readings:
    """A scene's figures: (step, kind) -> MiB, e.g. ("round2_destroyed",
    "committed")."""

    def __init__(self, figures):
        self.values = {}
        for name, value in figures:
            for kind in ("committed", "wine_private"):
                suffix = "_%s_kib" % kind
                if name.endswith(suffix):
                    self.values[(name[:-len(suffix)], kind)] = float(value) / 1024

    def rounds(self):
        count = 0
        while ("round%d_destroyed" % (count + 1), "committed") in self.values:
            count += 1
        return count

    def get(self, step, kind):
        return self.values[(step, kind)]

    def left(self, round_number, kind):
        """What round `round_number` left behind, over the start."""
        return (self.get("round%d_destroyed" % round_number, kind) -
                self.get("start", kind))


def table(views, readings):
    lines = ["%d views: MiB over the start after each round's views are"
             " destroyed (committed / Windows side)" % views]
    for drawer in DRAWERS:
        r = readings.get(drawer)
        if r is None or r.rounds() == 0:
            continue
        cells = []
        for k in range(1, r.rounds() + 1):
            cells.append("round %d: %.1f / %.1f (made %.1f)" % (
                k, r.left(k, "committed"), r.left(k, "wine_private"),
                r.get("round%d_made" % k, "committed") -
                r.get("start", "committed")))
        lines.append("  %-9s %s" % (drawer, "; ".join(cells)))
    # The two paths of the C interface side by side: what a view holds while
    # it is made, in the last round.
    paths = [(drawer, readings.get(drawer)) for drawer in ("c", "c-surface")]
    if all(r is not None and r.rounds() > 0 for _, r in paths):
        cells = []
        for drawer, r in paths:
            step = "round%d_made" % r.rounds()
            cells.append("%s %.2f / %.2f" % (
                drawer,
                (r.get(step, "committed") - r.get("start", "committed")) / views,
                (r.get(step, "wine_private") - r.get("start", "wine_private")) /
                views))
        lines.append("  MiB per view while made, last round (committed /"
                     " Windows side): " + "; ".join(cells))
    return lines


def judge(views, readings):
    failures = []
    control = readings.get("control")
    if control is None or control.rounds() < 2:
        return ["%d views: no control figures to judge against" % views]
    last = control.rounds()
    # The shader path ("c") is judged by itself: Wine keeps 4-5 MiB of its
    # own after the first device that drew with a pixel shader, once per
    # process, which the control (surfaces only) never makes. What it must
    # not do is leave more after every round.
    shader = readings.get("c")
    if shader is not None and shader.rounds() == last and last >= 2:
        for k in range(2, last + 1):
            growth = (shader.left(k, "wine_private") -
                      shader.left(1, "wine_private"))
            if growth > WINDOWS_MARGIN_MIB:
                failures.append(
                    "%d views, c: round %d left %.1f MiB more on the Windows"
                    " side than round 1 (at most %.1f)" % (
                        views, k, growth, WINDOWS_MARGIN_MIB))
    for drawer in ("library", "c-surface"):
        r = readings.get(drawer)
        if r is None or r.rounds() != last:
            failures.append("%d views, %s: not every round reported" % (
                views, drawer))
            continue
        for k in range(1, last + 1):
            extra = r.left(k, "wine_private") - control.left(k, "wine_private")
            if extra > WINDOWS_MARGIN_MIB:
                failures.append(
                    "%d views, %s: round %d left %.1f MiB more on the Windows"
                    " side than the control (at most %.1f)" % (
                        views, drawer, k, extra, WINDOWS_MARGIN_MIB))
        growth = r.left(last, "committed") - r.left(last - 1, "committed")
        control_growth = (control.left(last, "committed") -
                          control.left(last - 1, "committed"))
        margin = GROWTH_MARGIN_MIB + GROWTH_MARGIN_SHARE * max(0.0,
                                                               control_growth)
        if growth > control_growth + margin:
            failures.append(
                "%d views, %s: round %d grew committed by %.1f MiB, the"
                " control by %.1f (at most %.1f more)" % (
                    views, drawer, last, growth, control_growth, margin))
        residue = r.left(last, "committed")
        allowed = control.left(last, "committed") * (1 + RESIDUE_MARGIN_SHARE)
        if residue > allowed:
            failures.append(
                "%d views, %s: %.1f MiB committed left after round %d, the"
                " control %.1f (at most %.1f)" % (
                    views, drawer, residue, last,
                    control.left(last, "committed"), allowed))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--views", type=int, action="append",
                        help="gallery sizes the host has scenes for (12, 32)")
    parser.add_argument("--rounds", type=int, default=3,
                        help="rounds of each scene (2 to 20)")
    parser.add_argument("--skip", action="append", default=[],
                        help="a drawer not to play (a 32-bit process has no"
                        " room for 12 shader-path devices under Wine)")
    parser.add_argument("--no-judge", action="store_true",
                        help="print the figures only")
    args = parser.parse_args()
    harness = load_harness(args.harness)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    harness.exit_on_signals()

    started = time.monotonic()
    platform = harness.Platform(work, SCREEN)
    failures = []
    report = []
    try:
        display, boot_seconds = platform.start()
        print("Xvfb on :%s, wineboot -i took %.1f s" % (display, boot_seconds),
              flush=True)
        platform.env["VUROZIZI3R_MEMORY_ROUNDS"] = str(args.rounds)
        for views in args.views or [12]:
            readings = {}
            for drawer in DRAWERS:
                if drawer in args.skip:
                    continue
                scene, path = SCENES[drawer]
                name = "memory-%s-%d" % (scene, views)
                label = "memory-%s-%d" % (drawer, views)
                # A round of 12 views takes 3-5 s on a quiet machine.
                harness.SCENE_TIMEOUT_S[name] = 120 + 20 * args.rounds * max(
                    1, views // 12)
                if path is None:
                    platform.env.pop(DRAW_PATH_ENV, None)
                    if os.environ.get(DRAW_PATH_ENV):
                        platform.env[DRAW_PATH_ENV] = os.environ[DRAW_PATH_ENV]
                else:
                    platform.env[DRAW_PATH_ENV] = path
                # Each drawer's logs and screenshots in a folder of its own.
                scene_work = os.path.join(work, drawer)
                os.makedirs(scene_work, exist_ok=True)
                scene_started = time.monotonic()
                run = harness.SceneRun(platform, args.host, scene_work, name)
                ok = run.play()
                print("%s %s (%.1f s)" % ("PASS" if ok else "FAIL", label,
                                          time.monotonic() - scene_started),
                      flush=True)
                for note in run.notes:
                    print("     " + note, flush=True)
                for failure in run.failures:
                    print("     " + failure, flush=True)
                    failures.append("%s: %s" % (label, failure))
                readings[drawer] = Readings(run.figures)
            report += table(views, readings)
            if not args.no_judge:
                failures += judge(views, readings)
    finally:
        platform.stop()
    for line in report:
        print(line, flush=True)
    for failure in failures:
        print("FAIL " + failure, flush=True)
    print("memory scenes took %.1f s" % (time.monotonic() - started),
          flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
