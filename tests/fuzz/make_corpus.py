#!/usr/bin/env python3
"""Writes the view fuzzer's seed corpus: a handful of call sequences, in the
input encoding of view_fuzzer.cc, that reach the main paths (frames of every
rotation, refreshes, bad frames, platform faults, windows, the clock) of the
C++ interface's view, and of the C interface's (pictures in planes through
the shader path and the surface path, the path changed, snapshots, polls,
faults of the shader path's calls).

    tests/fuzz/make_corpus.py [OUTPUT_DIR]   (default: tests/fuzz/corpus)
"""
import os
import struct
import sys

# Opcodes (the opcode byte modulo 21). On the C interface's view DRAW
# carries a picture in planes (draw_picture), on the C++ interface's a frame.
SET, REMOVE, REMOVE_ALL, HAS, GET_AT, COUNT, BACKGROUND, ATTACH, DRAW = range(9)
RELEASE, CLOCK, FAULT, WINDOW, SETTING, RECREATE, MANY = range(10, 17)
DRAW_PATH, COLOR, SNAPSHOT, POLL = range(17, 21)
# An input starting with this byte makes its first view the C interface's.
C_VIEW = bytes([0xFF])

IDENTIFIERS = ["a", "b", "cam", "A", "a<NUL>b", ""]  # the fuzzer's pool
METHODS = ["Direct3DCreate9", "GetAdapterDisplayMode",
           "CheckDeviceFormatConversion", "GetDeviceCaps", "CreateDevice",
           "TestCooperativeLevel", "Clear", "BeginScene", "EndScene",
           "GetBackBuffer", "CreateOffscreenPlainSurface", "StretchRect",
           "Present", "LockRect", "UnlockRect", "IsWindow", "GetClientRect",
           "QueryPerformanceFrequency", "QueryPerformanceCounter",
           "CheckDeviceFormat", "CreateTexture", "CreatePixelShader",
           "DrawPrimitiveUP", "GetRenderTargetData", "SetPixelShader",
           "SetPixelShaderConstantF", "SetTexture", "SetSamplerState",
           "SetRenderState", "SetFVF", "GetSystemMetrics"]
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


def padding(extra):
    """A stride's padding past its row's bytes in the fuzzer's encoding."""
    if extra == 0:
        return bytes([0])
    if extra < 64:
        return bytes([0x80 | extra])
    if extra % 64 == 0 and extra // 64 < 16:
        return bytes([0xC0 | extra // 64])
    assert extra <= 4096
    return bytes([0xF0]) + struct.pack("<H", extra)


def draw_picture(k, w, h, nv12=False, turn=0, mirror=False, pads=(0, 0, 0),
                 packed=False, fill=7, poison_third=False, third_stride=0):
    """The C interface's view: a picture in planes, w and h even, 2 to 80
    (or up to 512 when larger), each stride its row's bytes plus pads[i], or
    all planes back to back in one buffer (packed)."""
    assert w % 2 == 0 and h % 2 == 0 and 2 <= w <= 512 and 2 <= h <= 512
    out = bytes([DRAW]) + k + bytes([int(nv12) | (6 if packed else 0)])
    if w <= 80 and h <= 80:
        out += bytes([0, w // 2 - 1, h // 2 - 1])
    else:
        out += bytes([2]) + struct.pack("<HH", w // 2 - 1, h // 2 - 1)
    if not packed:
        out += b"".join(padding(p) for p in pads[:2 if nv12 else 3])
    out += bytes([turn | (4 if mirror else 0), fill])
    if nv12:
        out += bytes([int(poison_third)]) + num(third_stride)
    return out


def draw_picture_large(k, w, turn=0, nv12=False):
    """In the _large build a picture just past 8 MiB (w even, 32 to 4094); in
    the other, one of up to 512 x 512."""
    shape = next(s for s in range(0xC0, 0x100) if s % 3 == 2)
    return (bytes([DRAW]) + k + bytes([int(nv12), shape]) +
            struct.pack("<HH", w // 2 - 16, 0) + bytes([0] * (2 if nv12 else 3)) +
            bytes([turn, 3]) + (bytes([0, 0]) if nv12 else b""))


def draw_path(path):
    """0 auto, 1 shader, 2 surface."""
    return bytes([DRAW_PATH, path])


def color(k, matrix, rng):
    return bytes([COLOR]) + k + bytes([matrix, rng])


def snapshot(w="client", h="client", extra=0):
    """Sides: a number 1 to 64, "client" (the client area's), ("less", n) (n
    below it, 0 to 7), or ("num", value); the stride 4 x w + extra."""
    def side(value):
        if value == "client":
            return bytes([0x40]), b""
        if isinstance(value, tuple) and value[0] == "less":
            return bytes([0x80 | value[1]]), b""
        if isinstance(value, tuple):
            return bytes([0xC0]), num(value[1])
        assert 1 <= value <= 64
        return bytes([value - 1]), b""
    (pw, nw), (ph, nh) = side(w), side(h)
    if extra == 0:
        ps, ns = bytes([0]), b""
    elif extra < 64:
        ps, ns = bytes([0x80 | extra]), b""
    else:
        ps, ns = bytes([0xF0]), num(extra)
    return bytes([SNAPSHOT]) + pw + ph + ps + nw + nh + ns


def poll():
    return bytes([POLL])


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


def shader_version(major, minor):
    """One of ps 0, 1.4, 2.0, 3.0."""
    return bytes([SETTING, 6, [(0, 0), (1, 4), (2, 0), (3, 0)].index((major, minor))])


def texture_formats(l8=True, a8l8=True, x8r8g8b8=False, a8r8g8b8=False):
    return bytes([SETTING, 7, int(l8) | int(a8l8) << 1 | int(x8r8g8b8) << 2 |
                  int(a8r8g8b8) << 3])


def texture_caps(pow2=False, nonpow2conditional=False, squareonly=False):
    return bytes([SETTING, 8, int(pow2) | int(nonpow2conditional) << 1 |
                  int(squareonly) << 2])


MAX_TEXTURE_SIZES = [4096, 2048, 640, 64, 16, 2, 1, 0]


def max_texture(w, h):
    return bytes([SETTING, 9, MAX_TEXTURE_SIZES.index(w), MAX_TEXTURE_SIZES.index(h)])


def virtual_screen(w, h):
    return bytes([SETTING, 10, [(1920, 1080), (0, 0), (640, 480), (3840, 1080),
                                (1, 1), (-5, 7)].index((w, h))])


def back_buffer_limit(w, h):
    return bytes([SETTING, 11, [(0, 0), (1920, 1080), (640, 480), (100, 4096)].index((w, h))])


def message_loop(held=False, lose_before_loop=False, lose_young=False, run=False):
    return bytes([SETTING, 12, int(held) | int(lose_before_loop) << 1 |
                  int(lose_young) << 2 | int(run) << 3])


def convertible(x8r8g8b8=True, a8r8g8b8=False, r5g6b5=False):
    return bytes([SETTING, 3, int(x8r8g8b8) | int(a8r8g8b8) << 1 | int(r5g6b5) << 2])


def recreate(c_view=False):
    return bytes([RECREATE, int(c_view)])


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

    # The C interface's view through the shader path: I420 and NV12 pictures
    # of every turn, mirrored or not, at padded and packed strides; colours;
    # snapshots of a corner, of the whole client area and padded; polls.
    "c_pictures": C_VIEW + attach(0) +
    set_subview(A, FIT, full=True, refresh=True) +
    set_subview(B, FILL, x=10, y=10, w=160, h=120, z=5) +
    set_subview(CAM, COVER, x=400, y=300, w=200, h=150, z=7) +
    b"".join(draw_picture(k, 32, 18, nv12=(r + i) % 2 == 1, turn=r, mirror=m,
                          pads=(i * 3, 64 * i, 1), packed=(r == 3 and i == 0))
             + advance(40)
             for m in (False, True) for r in range(4)
             for i, k in enumerate((A, B, CAM))) +
    color(A, 2, 1) + color(B, 1, 0) + color(key("A"), 0, 0) +
    draw_picture(A, 320, 180, nv12=True, turn=1, pads=(17, 3), poison_third=True,
                 third_stride=-7) + poll() + advance(40) + poll() +
    snapshot(16, 8) + snapshot("client", "client") + snapshot(("less", 3), 5, extra=12),
    # The path asked for, changed under kept pictures; a device that can
    # draw with shaders, then not (ps 1.4, powers of two only, no A8L8),
    # with or without the YV12 conversion.
    "c_paths": C_VIEW + attach(0) + set_subview(A, FIT, full=True) +
    set_subview(B, FILL, w=100, h=100, z=1) +
    draw_picture(A, 40, 30, nv12=True, turn=1, mirror=True) +
    draw_picture(B, 16, 16, turn=2) + advance(40) + draw_path(2) +
    draw_picture(A, 40, 30, turn=3) + advance(40) + remove(CAM, refresh=True) +
    draw_path(1) + remove(CAM, refresh=True) + snapshot(32, 32) +
    draw_path(0) + shader_version(1, 4) + release() +
    draw_picture(B, 24, 8, nv12=True, turn=3) + advance(40) +
    remove(CAM, refresh=True) + shader_version(2, 0) + texture_caps(pow2=True) +
    release() + remove(CAM, refresh=True) +
    texture_caps(pow2=True, nonpow2conditional=True) + texture_formats(a8l8=False) +
    release() + remove(CAM, refresh=True) + texture_formats() + convertible(False) +
    draw_path(2) + remove(CAM, refresh=True) + draw_path(1) +
    draw_picture(A, 12, 12, mirror=True) + advance(40) + poll() + draw_path(0) +
    recreate(c_view=True) + attach(0) + set_subview(A, FILL, w=64, h=64) +
    draw_picture(A, 8, 8, nv12=True),
    # The shader path's calls refused: textures not made or not locked,
    # shaders not made, draws and read-backs refused, the format check
    # failed; the device to be reset; any failable call.
    "c_faults": C_VIEW + attach(0) + set_subview(A, FIT, full=True) +
    set_subview(B, FILL, w=50, h=50, z=2) + draw_picture(A, 16, 16) +
    advance(40) + fail_call("CreateTexture") + draw_picture(A, 18, 16) +
    advance(40) + fail_call("CreateTexture", later=1) +
    draw_picture(B, 20, 20, nv12=True) + advance(40) +
    fail_call("LockRect", "WASSTILLDRAWING") + draw_picture(A, 18, 16, turn=1) +
    fail_call("LockRect", later=1) + draw_picture(A, 18, 16, turn=2) +
    advance(40) + draw_picture(B, 20, 20, nv12=True, turn=3) +
    fail_call("DrawPrimitiveUP") + advance(40) + remove(CAM, refresh=True) +
    fail_call("GetRenderTargetData") + snapshot(8, 8) +
    fail_call("CreateOffscreenPlainSurface") + snapshot(8, 8) +
    fail_call("LockRect") + snapshot(8, 8) +
    fail_call("SetTexture") + remove(CAM, refresh=True) +
    fail_call("SetPixelShader") + remove(CAM, refresh=True) +
    queue_cooperative("DEVICENOTRESET") + draw_picture(A, 16, 16) +
    release() + fail_call("CreatePixelShader") + remove(CAM, refresh=True) +
    release() + fail_call("CreatePixelShader", later=1) + remove(CAM, refresh=True) +
    release() + fail_call("CheckDeviceFormat", later=1) + remove(CAM, refresh=True) +
    advance(40) + fail_failable(5) + draw_picture(A, 16, 16, nv12=True) +
    advance(40) + fail_failable(9) + remove(CAM, refresh=True),
    # Cover tiles as wide and as tall as a RECT spans on the shader path, a
    # back buffer smaller than the client area (a small largest texture, no
    # desktop size), snapshots reaching past it, a client area past 2^31.
    "c_cover": C_VIEW + attach(0) + max_texture(64, 640) +
    set_subview(A, COVER, x=10, y=20, w=320, h=180, z=1) +
    set_subview(B, COVER, x=-2**31, y=10, w=2**32 - 1, h=200, z=2) +
    set_subview(CAM, COVER, x=10, y=-2**31, w=200, h=2**32 - 1, z=3) +
    b"".join(draw_picture(k, 32, 18, turn=r, mirror=r % 2 == 1) + advance(40)
             for r in range(4) for k in (A, B, CAM)) +
    snapshot("client", "client", extra=4) + max_texture(16, 16) +
    draw_picture(A, 20, 20) + advance(40) + snapshot(64, 17) +
    max_texture(4096, 4096) + virtual_screen(0, 0) + release() +
    draw_picture(B, 60, 40, nv12=True) + advance(40) + snapshot(("less", 0), 40) +
    resize_window(0, 2**31 - 1, 300) + remove(key("cam", 1), refresh=True) +
    snapshot(5, 5) + max_texture(0, 0) + release() + remove(key("cam", 1), refresh=True) +
    max_texture(4096, 4096) + back_buffer_limit(1920, 1080) + resize_window(0, 2500, 300) +
    release() + remove(key("cam", 1), refresh=True) + advance(40) +
    draw_picture(A, 32, 18, turn=1) + message_loop(held=True, lose_before_loop=True) +
    queue_cooperative("DEVICENOTRESET") + draw_picture(A, 32, 18) + advance(40) +
    draw_picture(A, 32, 18) + poll() + message_loop(run=True) + advance(40) + poll(),
    # Pictures past the streaming threshold (in the _large build), each turn.
    "c_large": C_VIEW + attach(0) + set_subview(A, FIT, x=0, y=0, w=640, h=480) +
    b"".join(draw_picture_large(A, 2400 + 2 * r, turn=r, nv12=r % 2 == 1) + advance(40)
             for r in range(4)),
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
