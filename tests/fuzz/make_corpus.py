#!/usr/bin/env python3
"""Writes the view fuzzer's seed corpus: a handful of call sequences, in the
input encoding of view_fuzzer.cc, that reach the main paths (frames of every
rotation, refreshes, bad frames, platform faults, windows, the clock).

    tests/fuzz/make_corpus.py [OUTPUT_DIR]   (default: tests/fuzz/corpus)
"""
import os
import struct
import sys

# Opcodes (the opcode byte modulo 16).
SET, REMOVE, REMOVE_ALL, HAS, GET_AT, COUNT, BACKGROUND, ATTACH, DRAW = range(9)
RELEASE, CLOCK, FAULT, WINDOW, SETTING, RECREATE, MANY = range(10, 17)

IDENTIFIERS = ["a", "b", "cam", "A", "a<NUL>b", ""]  # the fuzzer's pool
METHODS = ["Direct3DCreate9", "GetAdapterDisplayMode",
           "CheckDeviceFormatConversion", "GetDeviceCaps", "CreateDevice",
           "TestCooperativeLevel", "Clear", "BeginScene", "EndScene",
           "GetBackBuffer", "CreateOffscreenPlainSurface", "StretchRect",
           "Present", "LockRect", "UnlockRect", "IsWindow", "GetClientRect",
           "QueryPerformanceFrequency", "QueryPerformanceCounter"]
RESULTS = ["E_FAIL", "DEVICELOST", "DEVICENOTRESET", "INVALIDCALL",
           "WASSTILLDRAWING", "NOTAVAILABLE", "E_OUTOFMEMORY",
           "OUTOFVIDEOMEMORY", "D3D_OK"]
FILL, FIT = 0x00, 0x80
COVER = bytes([0xF0]) + bytes([3])  # any mode: Num() 3, cover with extensions


def num(value):
    """A 32-bit value in the fuzzer's Num() encoding."""
    if 0 <= value < 64:
        return bytes([value])
    if -63 <= value < 0:
        return bytes([0x40 | -value])
    return bytes([0xC0]) + struct.pack("<I", value & 0xFFFFFFFF)


def key(identifier="a", source_type_index=0):
    """A key from the pool: identifier by name, source type 0, 1, -1, INT32_MAX."""
    return bytes([IDENTIFIERS.index(identifier) + 6 * source_type_index])


def set_subview(k, mode=FILL, full=False, x=0, y=0, w=0, h=0, z=0,
                refresh=False):
    mode = mode if isinstance(mode, bytes) else bytes([mode])
    return (bytes([SET]) + k + mode + bytes([int(full)]) + num(x) + num(y) +
            num(w) + num(h) + num(z) + bytes([int(refresh)]))


def remove(k, refresh=False):
    return bytes([REMOVE]) + k + bytes([int(refresh)])


def remove_all(refresh=False):
    return bytes([REMOVE_ALL, int(refresh)])


def has(k):
    return bytes([HAS]) + k


def get_at(index, null_output=None):
    return bytes([GET_AT]) + num(index) + bytes(
        [7 if null_output is None else null_output])


def background(color):
    return bytes([BACKGROUND]) + struct.pack("<I", color)


def attach(window=0):
    """window: a window index, 'last', None (null) or 'bogus'."""
    if window is None:
        return bytes([ATTACH, 1])
    if window == "bogus":
        return bytes([ATTACH, 2]) + struct.pack("<I", 0x12345)
    if window == "last":
        return bytes([ATTACH, 3])
    return bytes([ATTACH, 0, window])


def frame_tail(rotation, color_format, flags, fill):
    out = bytes([rotation]) if rotation < 4 else bytes([0xF0]) + num(rotation)
    out += bytes([0]) if color_format == 0 else bytes([0xF0]) + num(color_format)
    return out + bytes([flags, fill])


def draw(k, w, h, rotation=0, extra=0, color_format=0, flags=0, fill=7):
    """A small whole frame: w, h even, 2 to 80."""
    assert w % 2 == 0 and h % 2 == 0 and 2 <= w <= 80 and 2 <= h <= 80
    return (bytes([DRAW]) + k + bytes([0, w // 2 - 1, h // 2 - 1,
                                       200 + extra if extra else 0]) +
            frame_tail(rotation, color_format, flags, fill))


def draw_medium(k, w, h, rotation=0):
    """A whole frame of up to 512 x 512, w and h even."""
    return (bytes([DRAW]) + k + bytes([2]) + struct.pack("<HH", w // 2 - 1, h // 2 - 1) +
            frame_tail(rotation, 0, 0, 9))


def draw_large(k, w, rotation=0):
    """In the _large build a whole frame just past 8 MiB (w even, 32 to 4094);
    in the other, one of up to 512 x 512."""
    shape = next(s for s in range(0xC0, 0x100) if s % 5 == 2)
    return (bytes([DRAW]) + k + bytes([shape]) + struct.pack("<HH", w // 2 - 16, 0) +
            frame_tail(rotation, 0, 0, 3))


def draw_near(k, w, h, delta, rotation=0, color_format=0, flags=0):
    """Any sizes, with W x H x 3/2 + delta bytes (delta -128 to 127)."""
    return (bytes([DRAW]) + k + bytes([3]) + num(w) + num(h) +
            struct.pack("<b", delta) + frame_tail(rotation, color_format, flags, 5))


def draw_raw(k, w, h, data_size, rotation=0):
    return (bytes([DRAW]) + k + bytes([4]) +
            struct.pack("<iiI", w, h, data_size) + frame_tail(rotation, 0, 0, 1))


def many(entries):
    """SetSubview without refresh for each (key number 0-19, z_order 0-3): key
    number k is identifier k % 5 of the pool with source type k // 5."""
    return bytes([MANY, len(entries) - 1]) + bytes((k << 2) | z for k, z in entries)


def release():
    return bytes([RELEASE])


def advance(ms):
    return bytes([CLOCK, 0]) + num(ms)


def counter(value):
    return bytes([CLOCK, 1]) + struct.pack("<q", value)


def frequency(choice, value=0):
    """choice: 0 -> 0, 1 -> -1, 2 -> value, 3 -> 1000 x (1 + value)."""
    out = bytes([CLOCK, 2, choice])
    if choice == 2:
        out += struct.pack("<q", value)
    if choice == 3:
        out += bytes([value])
    return out


def fail_call(method, result="E_FAIL", later=0):
    """The (1 + later)-th next call of `method` answers `result`."""
    return bytes([FAULT, 0, METHODS.index(method), later, RESULTS.index(result)])


def fail_failable(later):
    return bytes([FAULT, 1, later])


def queue_cooperative(result):
    return bytes([FAULT, 2, RESULTS.index(result)])


def new_window(w, h):
    return bytes([WINDOW, 0, 0]) + num(w) + num(h)


def close_window(index):
    return bytes([WINDOW, 1, index])


def resize_window(index, w, h):
    return bytes([WINDOW, 2, index]) + num(w) + num(h)


def pitch_padding(extra):
    return bytes([SETTING, 0, extra])


def device_without_window(allowed):
    return bytes([SETTING, 4, int(allowed)])


def extensions():
    return bytes([SETTING, 5])


def recreate():
    return bytes([RECREATE])


A, B, CAM = key("a"), key("b"), key("cam")

SEEDS = {
    # Three sub-views, frames of every rotation on each, 40 ms apart.
    "rotations": attach(0) + set_subview(A, FIT, full=True, refresh=True) +
    set_subview(B, FILL, x=10, y=10, w=160, h=120, z=5) +
    set_subview(CAM, FIT, x=400, y=300, w=200, h=150, z=7, refresh=True) +
    b"".join(draw(k, 32, 18, rotation=r) + advance(40)
             for r in range(4) for k in (A, B, CAM)) +
    draw(A, 16, 12, rotation=7) + advance(40) + draw(A, 16, 12, rotation=1),
    # Layout changes with and without a pass, lookups, removal.
    "refreshes": attach(0) + background(0xFF102030) +
    set_subview(A, FILL, x=0, y=0, w=320, h=240, z=1) +
    set_subview(B, FILL, x=320, y=0, w=320, h=240, z=1) +
    draw(A, 8, 8) + draw(B, 8, 8) + set_subview(A, FIT, x=-50, y=-50, w=5000,
                                                 h=100, z=0, refresh=True) +
    set_subview(key("a", 1), FILL, full=True, z=1, refresh=True) +
    has(A) + has(key("A")) + has(key("")) + get_at(0) + get_at(1) +
    get_at(2) + get_at(0, null_output=1) + bytes([COUNT]) +
    remove(CAM, refresh=True) +
    remove(A, refresh=True) + remove(key(""), refresh=True) +
    remove_all(refresh=True),
    # Frames the path must drop: odd, zero, negative, short, wrong format,
    # null data, null frame; then one good frame.
    "bad_frames": attach(0) + set_subview(A, FILL, w=64, h=64, refresh=True) +
    draw_near(A, 7, 4, 0) + draw_near(A, 0, 4, 0) + draw_near(A, -4, 4, 0) +
    draw_near(A, 8, 8, -1) + draw_near(A, 8, 8, 0, color_format=1) +
    draw_near(A, 8, 8, 0, flags=0x3E) + draw_near(A, 8, 8, 0, flags=0x3F) +
    draw_raw(A, 0x7FFFFFFE, 2, 1 << 20) + draw_raw(A, 2, 0x7FFFFFFE, 100) +
    draw(A, 8, 8, extra=40) + draw(key("b"), 8, 8),
    # The device lost, to be reset, refused steps and busy surfaces.
    "faults": attach(0) + set_subview(A, FIT, full=True) + draw(A, 16, 16) +
    advance(40) + queue_cooperative("DEVICELOST") + draw(A, 16, 16) +
    advance(40) + queue_cooperative("DEVICENOTRESET") + draw(A, 16, 16) +
    advance(40) + draw(A, 16, 16) + fail_call("LockRect", "WASSTILLDRAWING") +
    draw(A, 16, 16) + fail_call("LockRect") + draw(A, 18, 16) +
    fail_call("CreateOffscreenPlainSurface") + draw(A, 20, 16) +
    fail_call("GetClientRect") + set_subview(A, FIT, full=True, refresh=True) +
    fail_call("GetBackBuffer") + remove(B, refresh=True) +
    fail_call("Clear") + remove(B, refresh=True) + release() +
    fail_call("CreateDevice") + draw(A, 16, 16) + draw(A, 16, 16) + release() +
    fail_call("Direct3DCreate9") + draw(A, 16, 16) + draw(A, 16, 16) +
    fail_failable(3) + draw(A, 16, 16) + remove(B, refresh=True),
    # Windows made, resized, closed, attached when dead, null, bogus.
    "windows": set_subview(A, FILL, full=True) + draw(A, 8, 8) + attach(0) +
    draw(A, 8, 8) + new_window(300, 200) + attach("last") + release() +
    remove(B, refresh=True) + resize_window(1, -5, 1 << 20) +
    remove(B, refresh=True) + close_window(1) + attach(1) + attach(None) +
    attach("bogus") + release() + device_without_window(True) +
    remove(B, refresh=True) + pitch_padding(0) + draw(A, 10, 6) +
    remove(B, refresh=True),
    # Frames of several rotation tiles with odd block remainders.
    "medium": attach(0) + set_subview(A, FIT, x=0, y=0, w=640, h=480) +
    draw_medium(A, 512, 384, rotation=1) + advance(40) +
    draw_medium(A, 322, 178, rotation=3) + advance(40) +
    draw_medium(A, 130, 66, rotation=2) + advance(40) +
    draw_medium(A, 98, 510, rotation=0),
    # Frames past the streaming threshold (in the _large build), each rotation.
    "large": attach(0) + set_subview(A, FIT, x=0, y=0, w=640, h=480) +
    b"".join(draw_large(A, 2400 + 2 * r, rotation=r) + advance(40) for r in range(4)),
    # Twenty sub-views with four z_order values, re-sorted, drawn, removed.
    "many": attach(0) + many([(k, (k * 7) % 4) for k in range(20)]) +
    many([(k, 3 - (k % 4)) for k in range(0, 20, 3)]) + draw(A, 8, 8) +
    remove(key("cam", 2), refresh=True) + get_at(17) + get_at(18),
    # The clock: a zero and a negative frequency, a counter about to wrap.
    "clock": frequency(0) + attach(0) + set_subview(A, FILL, w=8, h=8) +
    draw(A, 8, 8) + draw(A, 8, 8) + frequency(3, 9) + counter(2**63 - 5) +
    draw(A, 8, 8) + advance(50) + draw(A, 8, 8) + counter(-(2**63)) +
    draw(A, 8, 8) + frequency(1) + recreate() + attach(0) +
    set_subview(A, FILL, w=8, h=8) + draw(A, 8, 8),
    # Destroy with surfaces alive, then a new view in the same run.
    "recreate": attach(0) + set_subview(A, FIT, full=True) +
    set_subview(B, FILL, w=30, h=30, z=0xFFFFFFFF) + draw(A, 8, 8) +
    draw(B, 8, 8, rotation=3) + recreate() + get_at(0) + attach(0) +
    set_subview(B, FILL, w=30, h=30, refresh=True) + draw(B, 8, 8),
    # The C interface's extensions: cover tiles, one as wide as a RECT spans
    # and one as tall, and mirrored rotation codes.
    "extensions": extensions() + attach(0) +
    set_subview(A, COVER, x=10, y=20, w=320, h=180, z=1) +
    set_subview(B, COVER, x=-2**31, y=10, w=2**32 - 1, h=200, z=2) +
    set_subview(CAM, COVER, x=10, y=-2**31, w=200, h=2**32 - 1, z=3) +
    b"".join(draw(k, 32, 18, rotation=0x100 + r) + advance(40)
             for r in range(4) for k in (A, B, CAM)),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds written to {out}")


if __name__ == "__main__":
    main()
