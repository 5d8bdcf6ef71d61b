#!/usr/bin/env python3
"""The player reading Y4M from standard input under Wine: ffmpeg's output
piped into `vurozizi3r-player.exe -`, on a private Xvfb and WINEPREFIX (the
Wine scene suite's Platform).

1. A 2 s testsrc2 clip at 25 fps: the player must play it at the stream's
   rate, take all 50 frames, end when the pipe ends and exit 0.
2. A still picture of four known YUV quadrants (studio black, studio white,
   studio red, the same red expanded to full range), re-encoded by ffmpeg into
   the pipe: the colours on the screen must be those of a full-range BT.601
   conversion, which is what Wine's Direct3D 9 does with YV12. The measured
   colours are printed.
3. The same still through the C interface (--api c), in the shader path
   with BT.601 limited range and with BT.709 full range, and in the surface
   path asked for BT.709 full range: the shader path's colours must be the
   matrix and range named, the surface path's Wine's conversion whatever
   they say; the statistics must name the path; and a snapshot taken with
   --snapshot-at must be a BMP of the client area equal to the screen. In
   the first run the S key, pressed through XTest, writes a second one.

Every wall-time limit is the harness's: seconds of a quiet machine,
stretched by the load (run_scenes.Patience). A player that Wine's server
ends with SIGKILL while it exits (the server allows 1 s, which a busy
machine may not give it) passes when it had printed its summary and no
error.

Usage: test_stdin_pipe.py --player PLAYER.exe --work FOLDER
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "wine"))
import run_scenes  # noqa: E402  (Platform, crop, pixel, write_png)

WINDOW_TITLE = "vurozizi3r player"
SIZE = (320, 240)
TOLERANCE = 8  # full and studio range differ by 19 or more in these colours
# A snapshot is the back buffer that the screen shows: the same bytes.
SNAPSHOT_TOLERANCE = 0

# (label, Y, U, V) of the quadrants, top-left, top-right, bottom-left,
# bottom-right.
QUADRANTS = [
    ("studio black", 16, 128, 128),
    ("studio white", 235, 128, 128),
    ("studio red", 81, 90, 240),
    # (Y-16)*255/219, (C-128)*255/224+128, rounded and clamped
    ("red expanded to full range", 76, 85, 255),
]


def full_range_bt601(y, u, v):
    """RGB from Y'CbCr as a full-range BT.601 conversion gives it."""
    r = y + 1.402 * (v - 128)
    g = y - 0.344136 * (u - 128) - 0.714136 * (v - 128)
    b = y + 1.772 * (u - 128)
    return tuple(max(0, min(255, int(round(c)))) for c in (r, g, b))


def convert(y, u, v, kr, kb, full_range):
    """RGB from Y'CbCr by the matrix of (kr, kb), full or limited range."""
    kg = 1 - kr - kb
    if full_range:
        yy, cb, cr = y, u - 128, v - 128
    else:
        yy = (y - 16) * 255 / 219
        cb, cr = (u - 128) * 255 / 224, (v - 128) * 255 / 224
    r = yy + 2 * (1 - kr) * cr
    g = yy - (2 * kb * (1 - kb) * cb + 2 * kr * (1 - kr) * cr) / kg
    b = yy + 2 * (1 - kb) * cb
    return tuple(max(0, min(255, int(round(c)))) for c in (r, g, b))


BT601 = (0.299, 0.114)
BT709 = (0.2126, 0.0722)


def studio_range_bt601(y, u, v):
    """RGB from Y'CbCr as most hardware converts it (studio range)."""
    yy = (y - 16) * 255 / 219
    r = yy + 1.596 * (v - 128)
    g = yy - 0.392 * (u - 128) - 0.813 * (v - 128)
    b = yy + 2.017 * (u - 128)
    return tuple(max(0, min(255, int(round(c)))) for c in (r, g, b))


def quadrant_y4m(path, frames):
    width, height = SIZE
    header = "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n" % (width, height)
    planes = [bytearray(width * height), bytearray(width * height // 4),
              bytearray(width * height // 4)]
    for row in range(height):
        for column in range(width):
            _, y, u, v = QUADRANTS[(row >= height // 2) * 2 + (column >= width // 2)]
            planes[0][row * width + column] = y
            if row % 2 == 0 and column % 2 == 0:
                index = (row // 2) * (width // 2) + column // 2
                planes[1][index] = u
                planes[2][index] = v
    picture = b"".join(bytes(p) for p in planes)
    with open(path, "wb") as out:
        out.write(header.encode())
        for _ in range(frames):
            out.write(b"FRAME\n" + picture)


class PlayerRun:
    """ffmpeg | wine player -, with the player's output read as it comes."""

    def __init__(self, platform, player, ffmpeg_input, log_path, extra=()):
        self.lines = []
        self.log_path = log_path
        self.ffmpeg = subprocess.Popen(
            ["ffmpeg", "-nostdin", "-loglevel", "error"] + ffmpeg_input +
            ["-f", "yuv4mpegpipe", "-pix_fmt", "yuv420p", "-"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=run_scenes.die_with_parent)
        self.player = subprocess.Popen(
            ["wine", player, "-", "--layout", "full", "--size",
             "%dx%d" % SIZE] + list(extra),
            stdin=self.ffmpeg.stdout, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, env=platform.env,
            preexec_fn=run_scenes.die_with_parent)
        self.ffmpeg.stdout.close()  # the player holds the read end now
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.player.stdout:
            self.lines.append(raw.decode(errors="replace").rstrip("\r\n"))

    def wait_for(self, pattern, seconds):
        patience = run_scenes.Patience(seconds)
        while not patience.expired():
            if any(re.search(pattern, line) for line in self.lines):
                return True
            if self.player.poll() is not None and not self.reader.is_alive():
                return False
            time.sleep(0.05)
        return False

    def running(self):
        return self.player.poll() is None

    def finish(self, seconds):
        """Waits for the player's end; its exit status, or 0 when Wine's
        server killed it while it exited after its summary and no error."""
        patience = run_scenes.Patience(seconds)
        while self.player.poll() is None and not patience.expired():
            time.sleep(0.1)
        killed = self.player.poll() is None
        if killed:
            self.player.kill()
        status = self.player.wait()
        self.reader.join(timeout=run_scenes.scaled(10))
        ffmpeg_errors = self.ffmpeg.stderr.read().decode(errors="replace")
        self.ffmpeg.wait(timeout=run_scenes.scaled(30))
        with open(self.log_path, "w") as log:
            log.write("\n".join(self.lines) + "\n" + ffmpeg_errors)
        # After its first line (the settings), the player prints to that
        # prefix only the error that sets its exit status.
        said = [line for line in self.lines
                if line.startswith("vurozizi3r-player:")]
        if (run_scenes.killed_while_exiting(status) and not killed and
                len(said) == 1 and
                any(line.startswith("frames taken: ") for line in self.lines)):
            self.lines.append("(Wine's server ended the player with SIGKILL"
                              " while it exited, after its summary)")
            status = 0
        return status, ffmpeg_errors


def press_key(platform, keysym):
    """Gives the player's window the X input focus and presses the key
    through the XTest extension; None, or what stood in the way."""
    x11_name = ctypes.util.find_library("X11")
    xtst_name = ctypes.util.find_library("Xtst")
    if not x11_name or not xtst_name:
        return "no libX11 or libXtst to press a key with"
    info = subprocess.run(
        ["xwininfo", "-display", platform.env["DISPLAY"], "-name",
         WINDOW_TITLE], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        timeout=run_scenes.scaled(30)).stdout.decode()
    match = re.search(r"Window id: (0x[0-9a-fA-F]+)", info)
    if not match:
        return "the player's window was not found"
    x11 = ctypes.CDLL(x11_name)
    xtst = ctypes.CDLL(xtst_name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                   ctypes.c_int, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                       ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(platform.env["DISPLAY"].encode())
    if not display:
        return "cannot open the X display"
    try:
        # No window manager gives the window the focus: the test does
        # (RevertToParent, CurrentTime).
        x11.XSetInputFocus(display, int(match.group(1), 16), 2, 0)
        x11.XFlush(display)
        time.sleep(0.2)
        code = x11.XKeysymToKeycode(display,
                                    x11.XStringToKeysym(keysym.encode()))
        for down in (1, 0):
            xtst.XTestFakeKeyEvent(display, code, down, 0)
            x11.XFlush(display)
            time.sleep(0.05)
    finally:
        x11.XCloseDisplay(display)
    return None


def window_image(platform):
    geometry = subprocess.run(
        ["xwininfo", "-display", platform.env["DISPLAY"], "-name", WINDOW_TITLE],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        timeout=run_scenes.scaled(30)).stdout.decode()
    values = {}
    for key, label in (("x", "Absolute upper-left X"),
                       ("y", "Absolute upper-left Y"),
                       ("w", "Width"), ("h", "Height")):
        match = re.search(r"%s:\s+(-?\d+)" % label, geometry)
        if not match:
            return None
        values[key] = int(match.group(1))
    return run_scenes.crop(platform.screenshot(), values["x"], values["y"],
                           values["w"], values["h"])


def whole_clip_plays(platform, player, work):
    run = PlayerRun(platform, player,
                    ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
                     "-t", "2"],
                    os.path.join(work, "clip.log"))
    status, errors = run.finish(120)
    failures = []
    if status != 0:
        failures.append("player exit %d" % status)
    if not any(" 25 fps per stream" in line for line in run.lines):
        failures.append("expected the stream's rate, 25 fps")
    if not any(line.startswith("frames taken: 50 ") for line in run.lines):
        failures.append("expected 'frames taken: 50 ...'")
    if errors.strip():
        failures.append("ffmpeg: " + errors.strip())
    return failures, run.lines


def colours_are_full_range_bt601(platform, player, work):
    source = os.path.join(work, "quadrants.y4m")
    quadrant_y4m(source, frames=90)  # 3 s at 30 fps
    run = PlayerRun(platform, player, ["-i", source],
                    os.path.join(work, "colours.log"), ["--fps", "30"])
    failures = []
    image = None
    if run.wait_for(r"^\s*1 s:", 60):
        # Looked at again, while the player runs, until the colours are
        # those expected: a busy machine may show the window late.
        time.sleep(0.3)
        patience = run_scenes.Patience(run_scenes.SCREENSHOT_PATIENCE_S)
        while run.running():
            seen = window_image(platform)
            image = seen or image
            if (seen is not None and not colour_failures(seen)) or \
                    patience.expired():
                break
            time.sleep(0.25)
    status, errors = run.finish(60)
    if status != 0:
        failures.append("player exit %d" % status)
    if errors.strip():
        failures.append("ffmpeg: " + errors.strip())
    if image is None:
        failures.append("no screenshot of the player's window")
        return failures, []
    run_scenes.write_png(os.path.join(work, "colours.png"), image)
    notes = []
    for label, (y, u, v), seen, want in quadrant_colours(image):
        notes.append("%s: Y %d U %d V %d shows %s; full-range BT.601 %s, "
                     "studio-range %s" % (label, y, u, v, seen, want,
                                          studio_range_bt601(y, u, v)))
    return failures + colour_failures(image), notes


def quadrant_colours(image, expected=full_range_bt601):
    """(label, (Y, U, V), colour seen, colour expected) of each quadrant."""
    width, height, _ = image
    found = []
    for index, (label, y, u, v) in enumerate(QUADRANTS):
        x = width // 4 + (index % 2) * width // 2
        row = height // 4 + (index // 2) * height // 2
        found.append((label, (y, u, v), run_scenes.pixel(image, x, row),
                      expected(y, u, v)))
    return found


def colour_failures(image, expected=full_range_bt601):
    return ["%s: expected about %s, saw %s" % (label, want, seen)
            for label, _, seen, want in quadrant_colours(image, expected)
            if seen is None or
            max(abs(a - b) for a, b in zip(seen, want)) > TOLERANCE]


def read_bmp(path):
    """(width, height, RGB bytes) of a 24-bit bottom-up BMP, as the player
    writes its snapshots; None when the file is not one."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if len(data) < 54 or data[:2] != b"BM":
        return None
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    stride = (3 * width + 3) // 4 * 4
    if bits != 24 or width <= 0 or height <= 0 or \
            len(data) < offset + stride * height:
        return None
    rows = []
    for row in range(height):
        start = offset + (height - 1 - row) * stride
        line = data[start:start + 3 * width]
        rows.append(bytes(line[i + 2 - c] for i in range(0, len(line), 3)
                          for c in range(3)))  # B, G, R to R, G, B
    return width, height, b"".join(rows)


def largest_difference(first, second):
    """The largest difference of one channel between two images of one
    size; None when their sizes differ."""
    if first[:2] != second[:2]:
        return None
    return max((abs(a - b) for a, b in zip(first[2], second[2])), default=0)


# (name, player options, expected colour, path the statistics must name)
C_RUNS = [
    ("shader-601-limited", ["--path", "shader", "--matrix", "601",
                            "--range", "limited"],
     lambda y, u, v: convert(y, u, v, *BT601, full_range=False), "shader"),
    ("shader-709-full", ["--path", "shader", "--matrix", "709",
                         "--range", "full"],
     lambda y, u, v: convert(y, u, v, *BT709, full_range=True), "shader"),
    # The surface path converts as Wine's driver does, whatever the
    # sub-view's matrix and range say.
    ("surface-709-full", ["--path", "surface", "--matrix", "709",
                          "--range", "full"],
     full_range_bt601, "surface"),
]

SNAPSHOT_AT_S = 1.5


def c_interface_paths_colour_and_snapshot(platform, player, work):
    source = os.path.join(work, "quadrants.y4m")
    if not os.path.exists(source):
        quadrant_y4m(source, frames=90)
    failures = []
    notes = []
    for index, (name, options, expected, path) in enumerate(C_RUNS):
        snapshot = os.path.join(work, name + ".bmp")
        keyed = os.path.join(work, name + "-2.bmp")
        for old in (snapshot, keyed):
            if os.path.exists(old):
                os.remove(old)
        run = PlayerRun(platform, player, ["-i", source],
                        os.path.join(work, name + ".log"),
                        ["--fps", "30", "--api", "c", "--snapshot",
                         "Z:" + snapshot.replace("/", "\\"),
                         "--snapshot-at", str(SNAPSHOT_AT_S)] + options)
        image = None
        key_problem = None
        if run.wait_for(r"^snapshot 1 at ", 60):
            if index == 0:
                key_problem = press_key(platform, "s")
            patience = run_scenes.Patience(run_scenes.SCREENSHOT_PATIENCE_S)
            while run.running():
                seen = window_image(platform)
                image = seen or image
                if (seen is not None and not colour_failures(seen, expected)) \
                        or patience.expired():
                    break
                time.sleep(0.25)
        status, errors = run.finish(60)
        said = "%s: " % name
        if index == 0:
            if key_problem is not None:
                failures.append(said + "S key: " + key_problem)
            elif not any(line.startswith("snapshot 2 at ") for line in
                         run.lines) or read_bmp(keyed) is None:
                failures.append(said + "the S key wrote no snapshot %s" %
                                keyed)
        if status != 0:
            failures.append(said + "player exit %d" % status)
        if errors.strip():
            failures.append(said + "ffmpeg: " + errors.strip())
        if not any(line.startswith("draw path: %s (--path " % path)
                   for line in run.lines):
            failures.append(said + "expected 'draw path: %s' in the "
                            "statistics" % path)
        shot = read_bmp(snapshot)
        if shot is None:
            failures.append(said + "no snapshot BMP at %s" % snapshot)
        elif shot[:2] != SIZE:
            failures.append(said + "snapshot is %dx%d, the client area %dx%d"
                            % (shot[:2] + SIZE))
        else:
            run_scenes.write_png(os.path.join(work, name + "-snapshot.png"),
                                 shot)
            failures += [said + "snapshot: " + f
                         for f in colour_failures(shot, expected)]
        if image is None:
            failures.append(said + "no screenshot of the player's window")
            continue
        run_scenes.write_png(os.path.join(work, name + ".png"), image)
        failures += [said + "screen: " + f
                     for f in colour_failures(image, expected)]
        for label, yuv, seen, want in quadrant_colours(image, expected):
            notes.append("%s: %s Y %d U %d V %d shows %s, expected %s" % (
                (name, label) + yuv + (seen, want)))
        if shot is not None:
            difference = largest_difference(shot, image)
            notes.append("%s: snapshot against the screen: %s" % (
                name, "sizes differ" if difference is None else
                "at most %d per channel" % difference))
            if difference is None or difference > SNAPSHOT_TOLERANCE:
                failures.append(said + "the snapshot is not the screen "
                                "(largest difference %s)" % difference)
    return failures, notes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--player", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    platform = run_scenes.Platform(work)
    failed = 0
    try:
        display, boot_seconds = platform.start()
        print("Xvfb on :%s, wineboot -i took %.1f s" % (display, boot_seconds),
              flush=True)
        for name, case in (("whole clip from the pipe", whole_clip_plays),
                           ("colours", colours_are_full_range_bt601),
                           ("C interface: paths, colour and snapshot",
                            c_interface_paths_colour_and_snapshot)):
            failures, notes = case(platform, args.player, work)
            print("%s %s" % ("FAIL" if failures else "PASS", name), flush=True)
            for line in notes:
                print("     " + line, flush=True)
            for failure in failures:
                print("     " + failure, flush=True)
            failed += bool(failures)
    finally:
        platform.stop()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
