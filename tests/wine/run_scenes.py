#!/usr/bin/env python3
"""Runs the Wine scene suite: the real DLL, real Direct3D 9, checked by the
pixels that reach the X screen.

Starts its own Xvfb on a free display (or uses $VUROZIZI3R_DISPLAY) and a
persistent wineserver for a WINEPREFIX under the work folder, a copy of the
prefix shared by every Wine test (PrefixTemplate, booted with wineboot -i),
plays every scene of the scene host (or every N-th with --shard), and stops
both at the end. For each checkpoint a
scene announces, the root window is read with ImageMagick's import, cropped to
the host's window, and every expected point is compared with a tolerance. A
failing checkpoint saves its screenshot beside the scene's log and names each
point that had the wrong colour.

Usage: run_scenes.py --host HOST.exe --work FOLDER [--screen WxH]
                     [--dll-overrides OVERRIDES] [--env NAME=VALUE ...]
                     [--shard I/N] [--exclude SCENE ...] [SCENE ...]
       run_scenes.py --copy-prefix FOLDER   (a copy of the shared prefix)
--dll-overrides is the hosts' WINEDLLOVERRIDES (the fault scenes load the
tests' own d3d9.dll with d3d9=n,b); wineboot runs without it. --env sets a
variable for the hosts alone (VUROZIZI3R_D3D9_REFUSE_YV12=1 makes that
d3d9.dll refuse YV12 as DXVK does).

Every limit on wall time here is a hang guard, given in seconds of a quiet
machine and stretched by the machine's load as it is measured while the
limit runs (Patience, time_factor). A scene that runs past its limit, or
whose host says it cannot judge ("unjudged": the machine did not keep up),
is played again; after MAX_ATTEMPTS it fails as "could not judge", never
passes.
"""

import argparse
import ctypes
import fcntl
import os
import queue
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SCREEN = (1024, 768)
TOLERANCE = 24          # per channel; test colours are ~200 apart
# The limits below are seconds of a quiet machine (see Patience).
# A picture may reach X a while after Present: a checkpoint looks again until
# this many seconds have gone.
SCREENSHOT_PATIENCE_S = 10
# How long a scene waits for its window to be viewable on the X screen.
SHOWN_PATIENCE_S = 30
# Hang guards: a scene takes 3 to 25 s on a quiet machine.
SCENE_TIMEOUT_S = {"soak": 200, "fault-jitter-30fps": 240}
DEFAULT_SCENE_TIMEOUT_S = 120
# A scene that could not judge is played this many times in all; before it
# is played again, it waits up to RETRY_PAUSE_S (wall time) for a core per
# runnable task, which the other tests of the run may leave it meanwhile.
MAX_ATTEMPTS = 4
RETRY_PAUSE_S = 45
# At least this factor for every limit (a number >= 1, e.g. 4), on top of
# the one measured; for runs beside work that the load average misses.
TIME_FACTOR_ENV = "VUROZIZI3R_TIME_FACTOR"
# What Wine prints in a prefix made before its 32-bit side was installed.
STALE_PREFIX_SIGN = "could not load kernel32.dll"
# An X display to use instead of an Xvfb of the harness's own, e.g. ":5".
DISPLAY_ENV = "VUROZIZI3R_DISPLAY"
# The folder of the shared template prefixes (default build/wine-prefixes).
PREFIXES_ENV = "VUROZIZI3R_WINE_PREFIXES"
# Makes the tests' d3d9.dll refuse YV12 as DXVK does (d3d9_proxy/).
REFUSE_YV12_ENV = "VUROZIZI3R_D3D9_REFUSE_YV12"


def load_per_core():
    """(the load average of the last minute, the tasks runnable now), each
    per core this process may use; zeros where the system does not say."""
    try:
        with open("/proc/loadavg") as loadavg:
            fields = loadavg.read().split()
        cores = len(os.sched_getaffinity(0)) or 1
        return (float(fields[0]) / cores,
                float(fields[3].split("/")[0]) / cores)
    except (OSError, ValueError, IndexError, AttributeError):
        return 0.0, 0.0


def pause_for_a_free_core():
    """Waits, at most RETRY_PAUSE_S, until the runnable tasks per core,
    averaged over the last 5 s, are at most 1; answers the seconds waited."""
    started = time.monotonic()
    recent = []
    while time.monotonic() - started < RETRY_PAUSE_S:
        recent = (recent + [load_per_core()[1]])[-5:]
        if len(recent) == 5 and sum(recent) / 5 <= 1:
            break
        time.sleep(1)
    return time.monotonic() - started


def time_factor():
    """How many times longer than on a quiet machine a wall-time limit runs
    now: the runnable tasks per core this process may use (the larger of the
    load average of the last minute and the tasks runnable at this moment,
    so that a load that has just begun counts at once), at least 1 and at
    least $VUROZIZI3R_TIME_FACTOR."""
    factor = max(1.0, *load_per_core())
    try:
        factor = max(factor, float(os.environ.get(TIME_FACTOR_ENV) or 1))
    except ValueError:
        pass
    return factor


def scaled(seconds):
    """A subprocess's time limit: `seconds` on a quiet machine, stretched by
    the load at the time of the call."""
    return seconds * time_factor()


class Patience:
    """A limit of `seconds` of a quiet machine, counted while it runs: each
    second of wall time uses up 1 / time_factor() of it, measured anew at
    every look, so a load that comes or goes midway stretches only its part."""

    def __init__(self, seconds):
        self.limit = seconds
        self.left = float(seconds)
        self.last = time.monotonic()
        self.slowest = 1.0

    def expired(self):
        now = time.monotonic()
        factor = time_factor()
        self.slowest = max(self.slowest, factor)
        self.left -= (now - self.last) / factor
        self.last = now
        return self.left <= 0

    def describe(self):
        return "%d s of a quiet machine (load factor up to %.1f)" % (
            self.limit, self.slowest)


def killed_while_exiting(returncode):
    """Whether a Wine program's exit status is that of a SIGKILL, as Wine's
    server gives a process that has not ended 1 s after it began to exit (a
    busy machine may not let it): a program that printed its verdict before
    that was judged; the harness stops its programs otherwise."""
    return returncode == -signal.SIGKILL


def die_with_parent():
    """Makes a child get SIGTERM when this script dies, even by SIGKILL."""
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def repository_root():
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(
        __file__)), "..", ".."))


def prefix_root():
    """Where the shared template prefixes live: $VUROZIZI3R_WINE_PREFIXES, or
    build/wine-prefixes of this checkout."""
    return os.path.abspath(os.environ.get(PREFIXES_ENV) or os.path.join(
        repository_root(), "build", "wine-prefixes"))


def wine_version():
    try:
        return subprocess.run(["wine", "--version"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL,
                              timeout=scaled(60),
                              check=True).stdout.decode().strip()
    except (OSError, subprocess.SubprocessError):
        return "unknown"


def run_wineboot(env, prefix, log_path):
    """A wineserver of the prefix's own and wineboot -i in it, then the
    server stopped. True when it booted, False when the prefix is one that
    cannot start (STALE_PREFIX_SIGN); raises on any other failure."""
    env = dict(env, WINEPREFIX=prefix)
    os.makedirs(prefix, exist_ok=True)
    server = subprocess.Popen(
        ["wineserver", "--foreground", "--persistent"], env=env,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        preexec_fn=die_with_parent)
    try:
        boot_env = dict(env, WINEDLLOVERRIDES="mscoree,mshtml=")
        with open(log_path, "w") as log:
            result = subprocess.run(["wineboot", "-i"], env=boot_env,
                                    stdout=log, stderr=log,
                                    timeout=scaled(300))
    finally:
        stop_wineserver(server, env)
    return booted(result.returncode, log_path)


def booted(returncode, log_path):
    """Whether wineboot -i, which wrote `log_path`, booted the prefix: True,
    False for a prefix that cannot start (STALE_PREFIX_SIGN); raises on any
    other failure. A SIGKILL while it exited counts as booted."""
    with open(log_path, errors="replace") as log:
        stale = STALE_PREFIX_SIGN in log.read()
    if returncode == 0 or (killed_while_exiting(returncode) and not stale):
        return True
    if stale:
        return False
    raise RuntimeError("wineboot -i failed (exit %d): see %s" % (
        returncode, log_path))


def stop_wineserver(server, env):
    """Stops the wineserver `server` (a Popen) of env's WINEPREFIX."""
    if server.poll() is None:
        subprocess.run(["wineserver", "-k"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=scaled(30))
        try:
            server.wait(timeout=scaled(10))
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


class PrefixTemplate:
    """One booted Wine prefix per architecture, made once under
    prefix_root() and shared by every Wine test: each test runs in a copy of
    it whose large files are hard links (about 9 MB of its own instead of
    1.3 GB) and whose small files, the registry among them, are its own
    (Wine rewrites a hard-linked file in place). An exclusive lock guards
    making it, a shared one copying from it, so tests may run in parallel.
    It is made anew when missing, made by another Wine version, or stale:
    made before Wine's 32-bit side was installed (STALE_PREFIX_SIGN when a
    copy boots)."""

    LINK_FROM_BYTES = 64 * 1024
    MARK = ".vurozizi3r-template"

    def __init__(self, root=None, arch="win64"):
        self.root = os.path.abspath(root or prefix_root())
        self.arch = arch
        self.path = os.path.join(self.root, arch)
        self.lock_path = os.path.join(self.root, arch + ".lock")
        self.log = os.path.join(self.root, arch + "-wineboot.log")

    def mark(self):
        try:
            with open(os.path.join(self.path, self.MARK)) as mark:
                return mark.read()
        except OSError:
            return None

    def copy_to(self, destination, env, remake_if_mark=None):
        """Copies the template (made first when it has to be) to
        destination; answers the template's mark, which names this version
        of it. With remake_if_mark, a template still of that version (found
        stale through a copy of it) is made anew first."""
        os.makedirs(self.root, exist_ok=True)
        with open(self.lock_path, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            mark = self.mark()
            version = wine_version()
            if (mark is None or not mark.startswith(version + "\n") or
                    (remake_if_mark is not None and mark == remake_if_mark)):
                mark = self.make(env, version)
            # Others may copy at the same time; nobody remakes it meanwhile.
            fcntl.flock(lock, fcntl.LOCK_SH)
            shutil.rmtree(destination, ignore_errors=True)
            self.copy_files(destination)
        return mark

    def make(self, env, version):
        print("making the shared wine prefix %s (%s)" % (self.path, version),
              flush=True)
        shutil.rmtree(self.path, ignore_errors=True)
        if not run_wineboot(dict(env, WINEARCH=self.arch), self.path,
                            self.log):
            raise RuntimeError("a new wine prefix does not start either:"
                               " see %s" % self.log)
        mark = "%s\n%s\n" % (version, time.strftime("%Y-%m-%dT%H:%M:%S"))
        with open(os.path.join(self.path, self.MARK), "w") as out:
            out.write(mark)
        return mark

    def copy_files(self, destination):
        for folder, folders, files in os.walk(self.path):
            target = os.path.join(destination, os.path.relpath(folder,
                                                               self.path))
            os.makedirs(target, exist_ok=True)
            for name in list(folders):
                source = os.path.join(folder, name)
                if os.path.islink(source):
                    os.symlink(os.readlink(source), os.path.join(target, name))
                    folders.remove(name)
            for name in files:
                source = os.path.join(folder, name)
                copy = os.path.join(target, name)
                if os.path.islink(source):
                    os.symlink(os.readlink(source), copy)
                elif (os.path.getsize(source) >= self.LINK_FROM_BYTES and
                      not name.endswith(".reg")):
                    os.link(source, copy)
                else:
                    shutil.copy2(source, copy)


def screen_of(display):
    """(width, height) of an X display's root window, or None."""
    try:
        info = subprocess.run(["xwininfo", "-root", "-display", display],
                              stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL,
                              timeout=scaled(30)).stdout
    except (OSError, subprocess.SubprocessError):
        return None
    size = {}
    for line in info.decode(errors="replace").splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Width", "Height") and value.strip().isdigit():
            size[key] = int(value)
    if len(size) != 2:
        return None
    return size["Width"], size["Height"]


class Platform:
    """A display and a persistent wineserver for a copy of the shared prefix
    (PrefixTemplate) under the work folder, stopped by the PIDs started here.

    The display is $VUROZIZI3R_DISPLAY when it is set and its screen is at
    least as large as this test's (one Wine test at a time uses it: a lock
    per display), else an Xvfb of this test's own on a free display."""

    def __init__(self, work, screen=SCREEN, prefixes=None):
        self.work = work
        self.screen = screen
        self.prefix = os.path.join(work, "wineprefix")
        self.template = PrefixTemplate(prefixes)
        self.boot_log = os.path.join(work, "wineboot.log")
        self.xvfb = None
        self.display_lock = None
        self.wineserver = None
        self.env = None

    def start(self):
        number = self.given_display()
        if number is None:
            number = self.own_display()
        self.env = dict(os.environ, DISPLAY=":" + number,
                        WINEPREFIX=self.prefix, WINEDEBUG="-all")
        self.env.pop("WINEDLLOVERRIDES", None)
        # The tests' d3d9.dll reads it: only --env gives it to a host.
        self.env.pop(REFUSE_YV12_ENV, None)
        started = time.monotonic()
        mark = self.template.copy_to(self.prefix, self.env)
        if not self.boot():
            # A prefix made before Wine's 32-bit side was installed no longer
            # starts, not even wineboot: the template is made anew.
            print("wine prefix %s does not start (%s): making it anew" % (
                self.template.path, STALE_PREFIX_SIGN), flush=True)
            self.stop_wineserver()
            self.template.copy_to(self.prefix, self.env, remake_if_mark=mark)
            if not self.boot():
                raise RuntimeError("a new wine prefix does not start either:"
                                   " see %s" % self.boot_log)
        return number, time.monotonic() - started

    def given_display(self):
        """The number of $VUROZIZI3R_DISPLAY, held for this test alone; None
        when it is unset or its screen is smaller than this test needs."""
        given = os.environ.get(DISPLAY_ENV, "").strip()
        if not given:
            return None
        display = given if given.startswith(":") else ":" + given
        size = screen_of(display)
        if size is None:
            raise RuntimeError("%s=%s: no X display answers there" % (
                DISPLAY_ENV, given))
        if size[0] < self.screen[0] or size[1] < self.screen[1]:
            print("%s %s is %dx%d, smaller than this test's %dx%d: an Xvfb of"
                  " its own instead" % ((DISPLAY_ENV, display) + size +
                                        self.screen), flush=True)
            return None
        name = "vurozizi3r-display-%s.lock" % display.lstrip(":").replace(
            "/", "_")
        self.display_lock = open(os.path.join(tempfile.gettempdir(), name),
                                 "a")
        try:
            fcntl.flock(self.display_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            print("waiting for %s: another Wine test uses it" % display,
                  flush=True)
            fcntl.flock(self.display_lock, fcntl.LOCK_EX)
        return display[1:]

    def own_display(self):
        # Two servers started at once may pick the same free display, and the
        # loser exits without a number: try again with a new server.
        for attempt in range(3):
            number = self.start_xvfb()
            if number is not None:
                return number
            self.stop_xvfb()
            time.sleep(1 + attempt)
        raise RuntimeError("Xvfb gave no display number: see %s" %
                           os.path.join(self.work, "xvfb.log"))

    def start_xvfb(self):
        """Starts Xvfb on a free display; its number, or None."""
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % self.screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.work, "xvfb.log"), "a"),
            preexec_fn=die_with_parent)
        os.close(write_end)
        # Xvfb writes the number and the newline in two writes and dies if
        # the pipe is closed between them: read the whole line first.
        text = b""
        patience = Patience(30)
        while not text.endswith(b"\n") and not patience.expired():
            ready, _, _ = select.select([read_end], [], [], 1.0)
            if not ready:
                continue
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            text += chunk
        os.close(read_end)
        number = text.decode(errors="replace").strip()
        return number if number.isdigit() else None

    def boot(self):
        """Starts the wineserver and runs wineboot -i in the copy. False when
        the prefix is one that cannot start; raises on any other failure."""
        os.makedirs(self.prefix, exist_ok=True)
        self.wineserver = subprocess.Popen(
            ["wineserver", "--foreground", "--persistent"], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        boot_env = dict(self.env, WINEDLLOVERRIDES="mscoree,mshtml=")
        with open(self.boot_log, "w") as log:
            result = subprocess.run(["wineboot", "-i"], env=boot_env,
                                    stdout=log, stderr=log,
                                    timeout=scaled(300))
        return booted(result.returncode, self.boot_log)

    def stop(self):
        self.stop_wineserver()
        self.stop_xvfb()
        if self.display_lock is not None:
            self.display_lock.close()
            self.display_lock = None
        # The copy's own files are small, but its links would keep a
        # template made anew alive on disk.
        shutil.rmtree(self.prefix, ignore_errors=True)

    def stop_wineserver(self):
        if self.wineserver is not None:
            stop_wineserver(self.wineserver, self.env)
            self.wineserver = None

    def stop_xvfb(self):
        if self.xvfb is not None:
            if self.xvfb.poll() is None:
                self.xvfb.terminate()
                try:
                    self.xvfb.wait(timeout=scaled(10))
                except subprocess.TimeoutExpired:
                    self.xvfb.kill()
                    self.xvfb.wait()
            self.xvfb = None

    def screenshot(self):
        """The root window as (width, height, RGB bytes). A capture cut short
        (import killed under load) is taken again."""
        for attempt in range(3):
            ppm = subprocess.run(
                ["import", "-display", self.env["DISPLAY"], "-window", "root",
                 "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, timeout=scaled(30),
                check=True).stdout
            image = parse_ppm(ppm)
            if image is not None:
                return image
            time.sleep(0.5)
        raise RuntimeError("the screenshot came back cut short three times")


def parse_ppm(data):
    """(width, height, RGB bytes) of a binary PPM; None when it is cut short."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if position >= len(data):
            return None
        if data[position:position + 1] == b"#":
            position = data.find(b"\n", position)
            if position < 0:
                return None
            continue
        end = position
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise RuntimeError("unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position:position + width * height * 3]
    if len(pixels) != width * height * 3:
        return None
    return width, height, pixels


def crop(image, x, y, width, height):
    full_width, _, pixels = image
    rows = []
    for row in range(y, y + height):
        start = (row * full_width + x) * 3
        rows.append(pixels[start:start + width * 3])
    return width, height, b"".join(rows)


def write_png(path, image):
    width, height, pixels = image
    raw = b"".join(b"\0" + pixels[r * width * 3:(r + 1) * width * 3]
                   for r in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                             0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def pixel(image, x, y):
    width, height, pixels = image
    if not (0 <= x < width and 0 <= y < height):
        return None
    start = (y * width + x) * 3
    return tuple(pixels[start:start + 3])


def wrong_points(image, expects):
    """The points (x, y, colour, label, tolerance) whose pixel is off by more
    than their tolerance in some channel."""
    wrong = []
    for x, y, colour, label, tolerance in expects:
        seen = pixel(image, x, y)
        if seen is None or max(abs(a - b) for a, b in zip(seen, colour)) > tolerance:
            wrong.append((x, y, colour, seen, label))
    return wrong


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class SceneRun:
    """One scene of a host, played until it is judged: a scene whose host
    says it could not judge ("unjudged REASON", the machine did not keep up)
    or that runs past its hang guard is played again, up to MAX_ATTEMPTS
    times in all, and then fails as "could not judge". Failures, figures and
    notes are those of the last attempt, with a note for each earlier one."""

    def __init__(self, platform, host, work, name):
        self.platform = platform
        self.host = host
        self.work = work
        self.name = name
        self.failures = []
        self.figures = []
        self.notes = []
        self.unjudged = None
        self.attempts = 0

    def play(self):
        retried = []
        reasons = []
        for attempt in range(1, MAX_ATTEMPTS + 1):
            self.attempts = attempt
            self.failures, self.figures, self.notes = [], [], []
            self.unjudged = None
            self.play_once()
            if self.unjudged is None:
                break
            reasons.append(self.unjudged)
            retried.append("could not judge: %s%s" % (
                self.unjudged,
                ", retrying" if attempt < MAX_ATTEMPTS else ""))
            if attempt < MAX_ATTEMPTS:
                self.keep_log(attempt)
                waited = pause_for_a_free_core()
                if waited >= 1:
                    retried.append("waited %.0f s for a free core" % waited)
        self.notes = retried + self.notes
        if self.unjudged is not None:
            self.failures.append("could not judge in %d attempts: %s" % (
                MAX_ATTEMPTS, "; ".join(reasons)))
        return not self.failures

    def keep_log(self, attempt):
        """Keeps an attempt's log beside the next one's."""
        log = os.path.join(self.work, self.name + ".log")
        if os.path.exists(log):
            os.replace(log, os.path.join(
                self.work, "%s.attempt-%d.log" % (self.name, attempt)))

    def play_once(self):
        control = os.path.join(self.work, "control", self.name)
        shutil.rmtree(control, ignore_errors=True)
        os.makedirs(control)
        for old in os.listdir(self.work):
            if old.startswith(self.name + ".") and old.endswith(".png"):
                os.remove(os.path.join(self.work, old))
        log = open(os.path.join(self.work, self.name + ".log"), "w")
        process = subprocess.Popen(
            ["wine", self.host, self.name, windows_path(control)],
            env=self.platform.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=log, preexec_fn=die_with_parent)
        lines = queue.Queue()

        def read():
            for raw in process.stdout:
                lines.put(raw.decode(errors="replace").rstrip("\r\n"))
            lines.put(None)

        threading.Thread(target=read, daemon=True).start()
        patience = Patience(SCENE_TIMEOUT_S.get(self.name,
                                                DEFAULT_SCENE_TIMEOUT_S))
        window = None
        expects = []
        tolerance = TOLERANCE
        finished = False
        timed_out = False
        try:
            while True:
                try:
                    line = lines.get(timeout=1.0)
                except queue.Empty:
                    if patience.expired():
                        timed_out = True
                        break
                    continue
                if line is None:
                    break
                log.write("host: " + line + "\n")
                log.flush()
                word, _, rest = line.partition(" ")
                if word == "window":
                    window = tuple(int(v) for v in rest.split())
                elif word == "expect":
                    x, y, r, g, b, label = rest.split(" ", 5)
                    expects.append((int(x), int(y), (int(r), int(g), int(b)),
                                    label, tolerance))
                elif word == "tolerance":
                    tolerance = int(rest)
                elif word == "checkpoint":
                    number, checkpoint = rest.split(" ", 1)
                    self.check(window, expects, checkpoint, log)
                    expects = []
                    tolerance = TOLERANCE
                    open(os.path.join(control, "go-" + number), "w").close()
                elif word == "awaiting" and rest == "shown":
                    if window is not None:
                        self.wait_until_shown(window, log)
                    open(os.path.join(control, "shown"), "w").close()
                elif word == "figure":
                    self.figures.append(tuple(rest.split(" ", 1)))
                elif word == "note":
                    self.notes.append(rest)
                elif word == "fail":
                    self.failures.append(rest)
                elif word == "unjudged":
                    self.unjudged = rest
                elif word == "done":
                    finished = True
                if patience.expired():
                    timed_out = True
                    break
            while not timed_out and process.poll() is None:
                try:
                    process.wait(timeout=1.0)
                except subprocess.TimeoutExpired:
                    timed_out = patience.expired()
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            log.close()
        if timed_out:
            what = "%s past its hang guard of %s" % (
                "the host did not exit" if finished else "the scene ran on",
                patience.describe())
            if self.failures:
                self.failures.append("then " + what)
            else:
                self.unjudged = what
            return
        if self.unjudged is not None and self.failures:
            # A scene that failed a check has been judged.
            self.unjudged = None
        if self.unjudged is not None:
            return
        if (finished and killed_while_exiting(process.returncode) and
                not self.failures):
            # The scene was played to its end and judged before that.
            self.notes.append("Wine's server ended the host with SIGKILL"
                              " while it exited, after the scene was done")
        elif process.returncode != 0 and not self.failures:
            self.failures.append("host exited with %d" % process.returncode)
        if not finished and not self.failures:
            self.failures.append("host ended before the scene was done")

    def wait_until_shown(self, window, log):
        """Waits (up to SHOWN_PATIENCE_S) until an X window of the host's
        position and size is viewable on the display."""
        x, y, width, height = window
        geometry = "%dx%d+%d+%d" % (width, height, x, y)
        patience = Patience(SHOWN_PATIENCE_S)
        while not patience.expired():
            try:
                tree = subprocess.run(
                    ["xwininfo", "-display", self.platform.env["DISPLAY"],
                     "-root", "-tree"], stdout=subprocess.PIPE,
                    stderr=subprocess.DEVNULL,
                    timeout=scaled(30)).stdout.decode(errors="replace")
            except subprocess.SubprocessError:
                tree = ""
            for line in tree.splitlines():
                fields = line.split()
                if geometry not in fields or not fields[0].startswith("0x"):
                    continue
                state = subprocess.run(
                    ["xwininfo", "-display", self.platform.env["DISPLAY"],
                     "-id", fields[0]], stdout=subprocess.PIPE,
                    stderr=subprocess.DEVNULL,
                    timeout=scaled(30)).stdout.decode(errors="replace")
                if "IsViewable" in state:
                    return
            time.sleep(0.1)
        log.write("note: no viewable window at %s after %s\n" % (
            geometry, patience.describe()))

    def check(self, window, expects, checkpoint, log):
        if window is None:
            self.failures.append("host named no window")
            return
        x, y, width, height = window
        patience = Patience(SCREENSHOT_PATIENCE_S)
        while True:
            image = crop(self.platform.screenshot(), x, y, width, height)
            wrong = wrong_points(image, expects)
            if not wrong:
                return
            if patience.expired():
                break
            time.sleep(0.25)
        shot = os.path.join(self.work, "%s.%s.png" % (self.name, checkpoint))
        write_png(shot, image)
        for px, py, colour, seen, label in wrong:
            message = "%s: point (%d, %d) %s is %s, expected %s" % (
                checkpoint, px, py, label, seen, colour)
            self.failures.append(message)
            log.write("wrong: " + message + "\n")
        self.failures.append("%s: screenshot %s" % (checkpoint, shot))


def list_scenes(platform, host):
    result = subprocess.run(["wine", host, "--list"], env=platform.env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            timeout=scaled(60))
    scenes = [line.strip() for line in result.stdout.decode().splitlines()
              if line.strip()]
    if result.returncode != 0 and not (
            killed_while_exiting(result.returncode) and scenes):
        raise subprocess.CalledProcessError(result.returncode, result.args)
    return scenes


def host_environment(assignments):
    """{NAME: VALUE} of --env's NAME=VALUE arguments; raises ValueError on
    one without a name."""
    variables = {}
    for assignment in assignments:
        name, equals, value = assignment.partition("=")
        if not name or not equals:
            raise ValueError("--env wants NAME=VALUE, not %r" % assignment)
        variables[name] = value
    return variables


def exit_on_signals():
    """SIGTERM and SIGHUP (ctest's timeout, a closed terminal) end the run as
    an exit, so the finally blocks stop Xvfb and the wineserver."""
    def stop_on_signal(number, _frame):
        raise SystemExit(128 + number)

    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGHUP, stop_on_signal)


def copy_prefix(destination):
    """For scripts outside the tests (scripts/demo, the benchmarks): a copy
    of the shared prefix at destination, on the display of $DISPLAY."""
    env = dict(os.environ, WINEDEBUG="-all")
    env.pop("WINEDLLOVERRIDES", None)
    PrefixTemplate().copy_to(os.path.abspath(destination), env)
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--copy-prefix":
        return copy_prefix(sys.argv[2])
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screen", default="%dx%d" % SCREEN,
                        help="the Xvfb screen, WIDTHxHEIGHT")
    parser.add_argument("--dll-overrides", default="",
                        help="WINEDLLOVERRIDES for the hosts")
    parser.add_argument("--env", action="append", default=[],
                        metavar="NAME=VALUE",
                        help="a variable of the hosts' environment")
    parser.add_argument("--shard", default="1/1",
                        help="I/N: play every N-th scene from the I-th (from"
                             " 1), so that N tests can play the suite at once")
    parser.add_argument("--exclude", action="append", default=[],
                        help="a scene not to play (another test plays it)")
    parser.add_argument("scenes", nargs="*")
    args = parser.parse_args()
    shard, _, shards = args.shard.partition("/")
    shard, shards = int(shard), int(shards or 1)
    if not 1 <= shard <= shards:
        parser.error("--shard wants I/N with 1 <= I <= N")
    try:
        host_variables = host_environment(args.env)
    except ValueError as error:
        parser.error(str(error))
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)

    exit_on_signals()

    suite_started = time.monotonic()
    screen = tuple(int(v) for v in args.screen.split("x"))
    platform = Platform(work, screen)
    failed = []
    scenes = []
    try:
        display, boot_seconds = platform.start()
        print("Xvfb on :%s, wineboot -i took %.1f s" % (display, boot_seconds),
              flush=True)
        if args.dll_overrides:
            platform.env["WINEDLLOVERRIDES"] = args.dll_overrides
        platform.env.update(host_variables)
        scenes = args.scenes or list_scenes(platform, args.host)
        scenes = [name for name in scenes if name not in args.exclude]
        scenes = scenes[shard - 1::shards]
        for name in scenes:
            started = time.monotonic()
            run = SceneRun(platform, args.host, work, name)
            ok = run.play()
            seconds = time.monotonic() - started
            figures = "".join(" %s=%s" % f for f in run.figures)
            print("%s %s (%.1f s%s)%s" % (
                "PASS" if ok else "FAIL", name, seconds,
                ", %d attempts" % run.attempts if run.attempts > 1 else "",
                figures), flush=True)
            for note in run.notes:
                print("     " + note, flush=True)
            for failure in run.failures:
                print("     " + failure, flush=True)
            if not ok:
                failed.append(name)
    finally:
        platform.stop()
    print("%d scenes, %d failed%s; suite took %.1f s" % (
        len(scenes), len(failed), (": " + " ".join(failed)) if failed else "",
        time.monotonic() - suite_started), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
