//! A window that shows video through vurozizi3r_c.dll, written in Rust: the
//! Rust twin of examples/c_window. One picture in NV12 with padded rows, as a
//! hardware decoder hands them out, fills the window (a full-view sub-view)
//! and shows again as an inset in the bottom-right corner. Every frame is
//! followed by vz_poll, and a timer set to what it answers, so the last
//! frame of a burst is shown without a thread; WM_PAINT repaints with
//! vz_refresh, WM_SIZE moves the inset and repaints.
//!
//! Only the standard library and hand-written declarations: the C interface
//! in vurozizi3r_c.rs (checked against the header by
//! tests/c_api/check_rust_bindings.py), the few Win32 calls in `win32`
//! below. Built with one rustc command, for x86_64-pc-windows-gnu (or
//! i686-pc-windows-gnu) with MinGW-w64's gcc as the linker and
//! libvurozizi3r_c.dll.a on the library path: see docs/c_interface.md.
//!
//! Run without arguments it stays open until closed. The tests run it as
//! `rust_window SCENE CONTROL_FOLDER` (and `rust_window --list`): it then
//! plays SCENE, telling the Wine test harness (tests/wine/run_scenes.py) on
//! standard output what the screen must show, and checks the same points in
//! vz_snapshot's read-back itself.
#![windows_subsystem = "windows"]

mod vurozizi3r_c;

use std::cell::Cell;
use std::ffi::{c_void, CStr};
use std::io::Write;
use std::path::Path;
use std::ptr;
use std::time::{Duration, Instant};

use vurozizi3r_c::*;
use win32::*;

const PICTURE_WIDTH: usize = 320;
const PICTURE_HEIGHT: usize = 180;
const PICTURE_STRIDE: usize = 384; // bytes per row of both planes, padding included
const INSET_WIDTH: i32 = 160;
const INSET_HEIGHT: i32 = 90;
const INSET_MARGIN: i32 = 16;
const BACKGROUND: u32 = 0xFF20_2020;
const RETRY_TIMER: usize = 1;
const RETRY_MS: u32 = 500;
const POLL_TIMER: usize = 2;

const FULL: &[u8] = b"full";
const INSET: &[u8] = b"inset";

/// Studio-range BT.601 colours of the picture's four quadrants.
#[derive(Clone, Copy)]
struct Yuv {
    y: i32,
    u: i32,
    v: i32,
}
const fn yuv(y: i32, u: i32, v: i32) -> Yuv {
    Yuv { y, u, v }
}
const QUADRANTS: [Yuv; 4] = [
    yuv(81, 90, 240),  // red, top left
    yuv(145, 54, 34),  // green, top right
    yuv(41, 240, 110), // blue, bottom left
    yuv(210, 16, 146), // yellow, bottom right
];
const QUADRANT_NAMES: [&str; 4] = ["red", "green", "blue", "yellow"];

// The view, for the window procedure; one window on one thread.
thread_local! {
    static VIEW: Cell<*mut vz_view> = Cell::new(ptr::null_mut());
    static PLAYING: Cell<bool> = Cell::new(false);
}

fn view() -> *mut vz_view {
    VIEW.with(Cell::get)
}

fn say(line: &str) {
    let mut out = std::io::stdout();
    let _ = writeln!(out, "{}", line);
    let _ = out.flush();
}

fn result_text(result: vz_result) -> String {
    // A static string, never null.
    unsafe { CStr::from_ptr(vz_result_text(result)) }.to_string_lossy().into_owned()
}

// --- The picture: NV12, rows padded to PICTURE_STRIDE ---------------------

struct Picture {
    luma: Vec<u8>,
    chroma: Vec<u8>,
}

impl Picture {
    fn new() -> Picture {
        let (w, h, stride) = (PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_STRIDE);
        // Zeroed, padding included; the view never reads the padding.
        let mut luma = vec![0u8; stride * h];
        let mut chroma = vec![0u8; stride * (h / 2)];
        for y in 0..h {
            for x in 0..w {
                luma[y * stride + x] = QUADRANTS[quadrant(x, y, w, h)].y as u8;
            }
        }
        for y in 0..h / 2 {
            for x in 0..w / 2 {
                // U, V pairs at half resolution
                let c = QUADRANTS[quadrant(x, y, w / 2, h / 2)];
                chroma[y * stride + 2 * x] = c.u as u8;
                chroma[y * stride + 2 * x + 1] = c.v as u8;
            }
        }
        Picture { luma, chroma }
    }

    /// The frame as vz_draw_frame reads it: pointers into the planes, valid
    /// while `self` lives (the view copies the picture during the call).
    fn frame(&self, rotation: i32) -> vz_frame {
        vz_frame {
            format: VZ_FORMAT_NV12,
            width: PICTURE_WIDTH as i32,
            height: PICTURE_HEIGHT as i32,
            rotation,
            planes: [self.luma.as_ptr(), self.chroma.as_ptr(), ptr::null()],
            strides: [PICTURE_STRIDE as i32, PICTURE_STRIDE as i32, 0],
        }
    }
}

/// 0 top left, 1 top right, 2 bottom left, 3 bottom right.
fn quadrant(x: usize, y: usize, width: usize, height: usize) -> usize {
    (y >= height / 2) as usize * 2 + (x >= width / 2) as usize
}

// --- The view ----------------------------------------------------------------

const FULL_LAYOUT: vz_layout = vz_layout {
    render_mode: VZ_RENDER_FILL,
    full_view: 1,
    x: 0,
    y: 0,
    width: 0,
    height: 0,
    z_order: 0,
};

fn inset_layout(client_width: i32, client_height: i32) -> vz_layout {
    vz_layout {
        render_mode: VZ_RENDER_FILL,
        full_view: 0,
        x: client_width - INSET_MARGIN - INSET_WIDTH,
        y: client_height - INSET_MARGIN - INSET_HEIGHT,
        width: INSET_WIDTH as u32,
        height: INSET_HEIGHT as u32,
        z_order: 1,
    }
}

fn set_subview(view: *mut vz_view, key: &[u8], layout: &vz_layout) -> vz_result {
    unsafe { vz_set_subview(view, key.as_ptr().cast(), key.len() as u32, 0, layout, 0) }
}

/// vz_poll after a frame and on the poll timer: it runs the pass a picture
/// that came too soon is waiting for, once the schedule allows, and says
/// when asking again is useful (-1: nothing waits).
fn poll(window: HWND) {
    let view = view();
    if view.is_null() {
        return;
    }
    let mut next_ms: i32 = -1;
    unsafe {
        vz_poll(view, &mut next_ms);
        if next_ms >= 0 {
            SetTimer(window, POLL_TIMER, next_ms as u32, ptr::null());
        } else {
            KillTimer(window, POLL_TIMER);
        }
    }
}

/// Hands the picture to both sub-views, as a decoder hands over each frame
/// as it comes: a pass runs inside vz_draw_frame when one is due, else
/// vz_poll's timer shows it.
fn show(window: HWND, picture: &Picture, rotation: i32) {
    let frame = picture.frame(rotation);
    for key in [FULL, INSET] {
        unsafe { vz_draw_frame(view(), key.as_ptr().cast(), key.len() as u32, 0, &frame) };
        poll(window);
    }
}

fn open_view(window: HWND, path: i32) -> Result<(), vz_result> {
    let mut view = ptr::null_mut();
    let ok = |result: vz_result| if result == VZ_OK { Ok(()) } else { Err(result) };
    ok(unsafe { vz_create(&mut view) })?;
    VIEW.with(|v| v.set(view));
    ok(unsafe { vz_attach_window(view, window) })?;
    ok(unsafe { vz_set_draw_path(view, path) })?;
    unsafe { vz_set_background_color(view, BACKGROUND) };
    let (width, height) = client_size(window);
    set_subview(view, FULL, &FULL_LAYOUT);
    set_subview(view, INSET, &inset_layout(width, height));
    Ok(())
}

fn close_view() {
    unsafe { vz_destroy(view()) };
    VIEW.with(|v| v.set(ptr::null_mut()));
}

extern "system" fn window_proc(
    window: HWND, message: u32, wparam: WPARAM, lparam: LPARAM,
) -> LRESULT {
    let view = view();
    match message {
        WM_SIZE => {
            // The full view follows the client area by itself; the inset
            // keeps to the corner. Then paint (WM_PAINT follows).
            if !view.is_null() {
                let (width, height) = ((lparam & 0xFFFF) as i32, ((lparam >> 16) & 0xFFFF) as i32);
                set_subview(view, INSET, &inset_layout(width, height));
                unsafe { InvalidateRect(window, ptr::null(), 0) };
            }
            0
        }
        WM_PAINT => {
            let mut paint: PAINTSTRUCT = unsafe { std::mem::zeroed() };
            unsafe { BeginPaint(window, &mut paint) };
            let result = if view.is_null() { VZ_OK } else { unsafe { vz_refresh(view) } };
            unsafe { EndPaint(window, &paint) };
            // No device now (none could be made yet, the screen is locked,
            // the display is changing): the view tries again on a later
            // drawing call, so a window whose picture stands still asks
            // again soon.
            if result == VZ_ERROR_NO_DEVICE {
                unsafe { SetTimer(window, RETRY_TIMER, RETRY_MS, ptr::null()) };
            }
            if result != VZ_OK && PLAYING.with(Cell::get) {
                say(&format!("note vz_refresh on WM_PAINT: {}", result_text(result)));
            }
            0
        }
        WM_TIMER => {
            if wparam == RETRY_TIMER {
                unsafe {
                    KillTimer(window, RETRY_TIMER);
                    InvalidateRect(window, ptr::null(), 0);
                }
            } else if wparam == POLL_TIMER {
                poll(window);
            }
            0
        }
        WM_ERASEBKGND => 1, // Direct3D paints every pixel: no GDI background first
        WM_DESTROY => {
            unsafe { PostQuitMessage(0) };
            0
        }
        _ => unsafe { DefWindowProcW(window, message, wparam, lparam) },
    }
}

/// A NUL-terminated UTF-16 copy of `text`, for the W functions.
fn wide(text: &str) -> Vec<u16> {
    text.encode_utf16().chain(std::iter::once(0)).collect()
}

/// A window whose client area is width x height at (x, y) on the screen.
fn open_window(x: i32, y: i32, width: i32, height: i32) -> HWND {
    let style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    let class_name = wide("vurozizi3r-rust-window");
    let title = wide("vurozizi3r Rust window");
    let mut frame = RECT { left: x, top: y, right: x + width, bottom: y + height };
    unsafe {
        AdjustWindowRect(&mut frame, style, 0);
        let instance = GetModuleHandleW(ptr::null());
        let class = WNDCLASSW {
            style: 0,
            lpfnWndProc: Some(window_proc),
            cbClsExtra: 0,
            cbWndExtra: 0,
            hInstance: instance,
            hIcon: ptr::null_mut(),
            hCursor: LoadCursorW(ptr::null_mut(), IDC_ARROW as *const u16),
            hbrBackground: ptr::null_mut(),
            lpszMenuName: ptr::null(),
            lpszClassName: class_name.as_ptr(),
        };
        RegisterClassW(&class);
        CreateWindowExW(
            0,
            class_name.as_ptr(),
            title.as_ptr(),
            style,
            frame.left,
            frame.top,
            frame.right - frame.left,
            frame.bottom - frame.top,
            ptr::null_mut(),
            ptr::null_mut(),
            instance,
            ptr::null_mut(),
        )
    }
}

fn client_size(window: HWND) -> (i32, i32) {
    let mut client = RECT::default();
    unsafe { GetClientRect(window, &mut client) };
    (client.right, client.bottom)
}

// --- The scripted scenes the tests play -----------------------------------------

/// Each scene plays the same script in one draw path.
const SCENES: [(&str, i32); 2] =
    [("show-poll-resize", VZ_PATH_AUTO), ("show-poll-resize-surface", VZ_PATH_SURFACE)];

/// Per channel. The shader path converts by the textbook equations; the
/// surface path as Wine's driver converts YV12.
const SHADER_TOLERANCE: i32 = 3;
const SURFACE_TOLERANCE: i32 = 24;

fn clamp(value: i32) -> i32 {
    value.max(0).min(255)
}

/// What `c` shows as in the path the view draws with: the shader path's
/// BT.601 limited range, or Wine's conversion of YV12 (BT.601 without the
/// limited range's expansion).
fn shown_as(c: Yuv, draw_path: u32) -> [i32; 3] {
    let (u, v) = (c.u - 128, c.v - 128);
    if draw_path == VZ_PATH_SURFACE as u32 {
        return [
            clamp(c.y + 1402 * v / 1000),
            clamp(c.y - (344 * u + 714 * v) / 1000),
            clamp(c.y + 1772 * u / 1000),
        ];
    }
    let luma = 1.164383 * (c.y - 16) as f64;
    let (u, v) = (u as f64, v as f64);
    let round = |value: f64| clamp(value.round() as i32);
    [
        round(luma + 1.596027 * v),
        round(luma - 0.391762 * u - 0.812968 * v),
        round(luma + 2.017232 * u),
    ]
}

struct Point {
    x: i32,
    y: i32,
    rgb: [i32; 3],
    label: String,
}

/// A 4 x 4 grid over a picture in the rectangle (x, y, width, height), each
/// point the colour of its quadrant (the half turn shows each quadrant in
/// the opposite corner), less those within 4 pixels of `avoid`.
fn grid(
    rect: [i32; 4], half_turn: bool, avoid: Option<[i32; 4]>, draw_path: u32, name: &str,
) -> Vec<Point> {
    let [x, y, width, height] = rect;
    let mut points = Vec::new();
    for row in 0..4 {
        for column in 0..4 {
            let px = x + (2 * column + 1) * width / 8;
            let py = y + (2 * row + 1) * height / 8;
            if let Some([ax, ay, aw, ah]) = avoid {
                if px >= ax - 4 && px < ax + aw + 4 && py >= ay - 4 && py < ay + ah + 4 {
                    continue;
                }
            }
            let at = (row >= 2) as usize * 2 + (column >= 2) as usize;
            let shown = if half_turn { 3 - at } else { at };
            points.push(Point {
                x: px,
                y: py,
                rgb: shown_as(QUADRANTS[shown], draw_path),
                label: format!("{}-{}{}-{}", name, row, column, QUADRANT_NAMES[shown]),
            });
        }
    }
    points
}

struct Scene {
    window: HWND,
    control: String,
    draw_path: i32,
    checkpoints: u32,
    screen_points: usize,
    snapshot_points: usize,
    failures: usize,
}

impl Scene {
    fn fail(&mut self, what: &str) {
        self.failures += 1;
        say(&format!("fail {}", what));
    }

    fn view_stats(&self) -> vz_stats {
        let mut stats =
            vz_stats { struct_size: std::mem::size_of::<vz_stats>() as u32, ..Default::default() };
        unsafe { vz_get_stats(view(), &mut stats) };
        stats
    }

    /// Announces a checkpoint with what the client area of width x height
    /// must show, after checking the same points in vz_snapshot's
    /// read-back, then waits, pumping, until the harness has read the
    /// screen and made the file go-N. With `repaint`, the window is
    /// repainted every quarter of a second meanwhile (under Wine on a
    /// loaded machine the X window may be mapped after the first present,
    /// which is then lost); without it, only the view's own passes (its
    /// frames and vz_poll's) can have put the picture there.
    fn checkpoint(&mut self, name: &str, size: (i32, i32), half_turn: bool, repaint: bool) {
        pump(Duration::from_millis(150));
        self.checkpoints += 1;
        let mut origin = POINT::default();
        unsafe { ClientToScreen(self.window, &mut origin) };
        let client = client_size(self.window);
        say(&format!("window {} {} {} {}", origin.x, origin.y, client.0, client.1));
        if client != size {
            self.fail(&format!(
                "{}: the client area is {}x{}, not {}x{}",
                name, client.0, client.1, size.0, size.1
            ));
        }

        let draw_path = self.view_stats().draw_path;
        if draw_path == 0 {
            self.fail(&format!("{}: the view has no device", name));
        } else if self.draw_path != VZ_PATH_AUTO && draw_path != self.draw_path as u32 {
            self.fail(&format!("{}: drawn by path {}, not {}", name, draw_path, self.draw_path));
        }
        let tolerance =
            if draw_path == VZ_PATH_SURFACE as u32 { SURFACE_TOLERANCE } else { SHADER_TOLERANCE };
        let inset = inset_layout(size.0, size.1);
        let inset_rect = [inset.x, inset.y, INSET_WIDTH, INSET_HEIGHT];
        let mut points =
            grid([0, 0, size.0, size.1], half_turn, Some(inset_rect), draw_path, "full");
        points.extend(grid(inset_rect, half_turn, None, draw_path, "inset"));

        say(&format!("tolerance {}", tolerance));
        for p in &points {
            say(&format!(
                "expect {} {} {} {} {} {}",
                p.x, p.y, p.rgb[0], p.rgb[1], p.rgb[2], p.label
            ));
        }
        self.screen_points += points.len();
        self.check_snapshot(name, size, &points, tolerance);

        say(&format!("checkpoint {} {}", self.checkpoints, name));
        let go = format!("{}\\go-{}", self.control, self.checkpoints);
        let mut painted = Instant::now();
        while !Path::new(&go).exists() {
            if repaint && painted.elapsed() >= Duration::from_millis(250) {
                unsafe { InvalidateRect(self.window, ptr::null(), 0) };
                painted = Instant::now();
            }
            pump(Duration::from_millis(5));
        }
    }

    /// The composed view, read back without presenting, at the same points.
    fn check_snapshot(&mut self, name: &str, size: (i32, i32), points: &[Point], tolerance: i32) {
        let stride = 4 * size.0 as usize;
        let mut pixels = vec![0u8; stride * size.1 as usize];
        let result = unsafe {
            vz_snapshot(
                view(),
                pixels.as_mut_ptr().cast::<c_void>(),
                stride as i32,
                size.0 as u32,
                size.1 as u32,
            )
        };
        if result != VZ_OK {
            self.fail(&format!("{}: vz_snapshot answered {}", name, result_text(result)));
            return;
        }
        for p in points {
            // Memory order B, G, R, 255.
            let at = p.y as usize * stride + 4 * p.x as usize;
            let seen = [pixels[at + 2] as i32, pixels[at + 1] as i32, pixels[at] as i32];
            if (0..3).any(|i| (seen[i] - p.rgb[i]).abs() > tolerance) {
                self.fail(&format!(
                    "{}: snapshot point ({}, {}) {} is {:?}, expected {:?}",
                    name, p.x, p.y, p.label, seen, p.rgb
                ));
            }
        }
        self.snapshot_points += points.len();
    }

    /// Every frame of both sub-views has been shown (the newest one too).
    fn check_shown(&mut self, name: &str, taken: u32) {
        for key in [FULL, INSET] {
            let mut stats = vz_subview_stats {
                struct_size: std::mem::size_of::<vz_subview_stats>() as u32,
                ..Default::default()
            };
            let result = unsafe {
                vz_get_subview_stats(view(), key.as_ptr().cast(), key.len() as u32, 0, &mut stats)
            };
            if result != VZ_OK || stats.frames_taken != taken || stats.last_shown_frame != taken {
                self.fail(&format!(
                    "{}: {} answered {} with {} frames taken, the last shown {} (expected {} and {})",
                    name,
                    String::from_utf8_lossy(key),
                    result_text(result),
                    stats.frames_taken,
                    stats.last_shown_frame,
                    taken,
                    taken
                ));
            }
        }
    }

    fn play(&mut self, picture: &Picture) {
        show(self.window, picture, VZ_ROTATE_0);
        self.checkpoint("shown", (640, 360), false, true);

        // The picture half turned, to both sub-views at once: the second
        // frame comes too soon for a pass of its own, and nothing repaints,
        // so only following vz_poll shows it.
        show(self.window, picture, VZ_ROTATE_FLIP | VZ_MIRROR);
        pump(Duration::from_millis(150));
        self.check_shown("polled", 2);
        self.checkpoint("polled", (640, 360), true, false);

        let mut frame = RECT { left: 0, top: 0, right: 800, bottom: 450 };
        unsafe {
            AdjustWindowRect(&mut frame, WS_OVERLAPPEDWINDOW, 0);
            SetWindowPos(
                self.window,
                ptr::null_mut(),
                0,
                0,
                frame.right - frame.left,
                frame.bottom - frame.top,
                SWP_NOMOVE | SWP_NOZORDER,
            );
        }
        pump(Duration::from_millis(200));
        self.checkpoint("resized", (800, 450), true, true);

        let stats = self.view_stats();
        if stats.frames_taken != 4 || stats.frames_dropped != 0 {
            let counts = format!(
                "{} frames taken, {} dropped (expected 4 and 0)",
                stats.frames_taken, stats.frames_dropped
            );
            self.fail(&counts);
        }
        say(&format!(
            "note {} points expected on the screen, {} checked in snapshots, drawn by path {}",
            self.screen_points, self.snapshot_points, stats.draw_path
        ));
    }
}

fn pump(time: Duration) {
    let start = Instant::now();
    let mut message: MSG = unsafe { std::mem::zeroed() };
    loop {
        unsafe {
            while PeekMessageW(&mut message, ptr::null_mut(), 0, 0, PM_REMOVE) != 0 {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        std::thread::sleep(Duration::from_millis(5));
        if start.elapsed() >= time {
            break;
        }
    }
}

// --- Entry -----------------------------------------------------------------------

fn run() -> i32 {
    let args: Vec<String> = std::env::args().collect();
    if args.len() == 2 && args[1] == "--list" {
        for (name, _) in SCENES {
            say(name);
        }
        return 0;
    }
    let scene = match args.get(1) {
        Some(name) => match SCENES.iter().find(|(known, _)| known == name) {
            Some(&scene) => Some(scene),
            None => {
                say(&format!("fail no scene {}", name));
                return 1;
            }
        },
        None => None,
    };
    let control = args.get(2).cloned();
    let draw_path = scene.map_or(VZ_PATH_AUTO, |(_, path)| path);

    if unsafe { vz_check_d3d() } == 0 {
        say("fail Direct3D 9 cannot draw video here: use another renderer");
        return 1;
    }
    let picture = Picture::new();
    let window = open_window(48, 48, 640, 360);
    if window.is_null() {
        say("fail no window");
        return 1;
    }
    if let Err(result) = open_view(window, draw_path) {
        say(&format!("fail no view: {}", result_text(result)));
        return 1;
    }
    unsafe {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
    }

    if let (Some(_), Some(control)) = (scene, control) {
        PLAYING.with(|playing| playing.set(true));
        let mut scene = Scene {
            window,
            control,
            draw_path,
            checkpoints: 0,
            screen_points: 0,
            snapshot_points: 0,
            failures: 0,
        };
        scene.play(&picture);
        close_view();
        unsafe { DestroyWindow(window) };
        say(if scene.failures == 0 { "done" } else { "fail the scene did not finish cleanly" });
        return if scene.failures == 0 { 0 } else { 1 };
    }
    show(window, &picture, VZ_ROTATE_0);
    let mut message: MSG = unsafe { std::mem::zeroed() };
    while unsafe { GetMessageW(&mut message, ptr::null_mut(), 0, 0) } > 0 {
        unsafe {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    close_view();
    0
}

fn main() {
    std::process::exit(run());
}

// --- Win32: the declarations this window uses -----------------------------------

#[allow(non_snake_case, non_camel_case_types, clippy::upper_case_acronyms)]
mod win32 {
    use std::ffi::c_void;

    pub type HWND = *mut c_void;
    pub type HINSTANCE = *mut c_void;
    pub type HCURSOR = *mut c_void;
    pub type HDC = *mut c_void;
    pub type BOOL = i32;
    pub type WPARAM = usize;
    pub type LPARAM = isize;
    pub type LRESULT = isize;
    pub type WNDPROC = extern "system" fn(HWND, u32, WPARAM, LPARAM) -> LRESULT;

    #[repr(C)]
    #[derive(Clone, Copy, Default)]
    pub struct RECT {
        pub left: i32,
        pub top: i32,
        pub right: i32,
        pub bottom: i32,
    }

    #[repr(C)]
    #[derive(Clone, Copy, Default)]
    pub struct POINT {
        pub x: i32,
        pub y: i32,
    }

    #[repr(C)]
    pub struct MSG {
        pub hwnd: HWND,
        pub message: u32,
        pub wParam: WPARAM,
        pub lParam: LPARAM,
        pub time: u32,
        pub pt: POINT,
    }

    #[repr(C)]
    pub struct PAINTSTRUCT {
        pub hdc: HDC,
        pub fErase: BOOL,
        pub rcPaint: RECT,
        pub fRestore: BOOL,
        pub fIncUpdate: BOOL,
        pub rgbReserved: [u8; 32],
    }

    #[repr(C)]
    pub struct WNDCLASSW {
        pub style: u32,
        pub lpfnWndProc: Option<WNDPROC>,
        pub cbClsExtra: i32,
        pub cbWndExtra: i32,
        pub hInstance: HINSTANCE,
        pub hIcon: *mut c_void,
        pub hCursor: HCURSOR,
        pub hbrBackground: *mut c_void,
        pub lpszMenuName: *const u16,
        pub lpszClassName: *const u16,
    }

    pub const WS_OVERLAPPEDWINDOW: u32 = 0x00CF_0000;
    pub const WS_VISIBLE: u32 = 0x1000_0000;
    pub const WM_DESTROY: u32 = 0x0002;
    pub const WM_SIZE: u32 = 0x0005;
    pub const WM_PAINT: u32 = 0x000F;
    pub const WM_ERASEBKGND: u32 = 0x0014;
    pub const WM_TIMER: u32 = 0x0113;
    pub const PM_REMOVE: u32 = 0x0001;
    pub const SW_SHOWNORMAL: i32 = 1;
    pub const SWP_NOMOVE: u32 = 0x0002;
    pub const SWP_NOZORDER: u32 = 0x0004;
    pub const IDC_ARROW: usize = 32512;

    #[link(name = "kernel32")]
    extern "system" {
        pub fn GetModuleHandleW(name: *const u16) -> HINSTANCE;
    }

    #[link(name = "user32")]
    extern "system" {
        pub fn RegisterClassW(class: *const WNDCLASSW) -> u16;
        pub fn CreateWindowExW(
            ex_style: u32, class_name: *const u16, title: *const u16, style: u32, x: i32, y: i32,
            width: i32, height: i32, parent: HWND, menu: *mut c_void, instance: HINSTANCE,
            param: *mut c_void,
        ) -> HWND;
        pub fn DestroyWindow(window: HWND) -> BOOL;
        pub fn DefWindowProcW(
            window: HWND, message: u32, wparam: WPARAM, lparam: LPARAM,
        ) -> LRESULT;
        pub fn AdjustWindowRect(rect: *mut RECT, style: u32, menu: BOOL) -> BOOL;
        pub fn GetClientRect(window: HWND, rect: *mut RECT) -> BOOL;
        pub fn ClientToScreen(window: HWND, point: *mut POINT) -> BOOL;
        pub fn SetWindowPos(
            window: HWND, after: HWND, x: i32, y: i32, width: i32, height: i32, flags: u32,
        ) -> BOOL;
        pub fn ShowWindow(window: HWND, show: i32) -> BOOL;
        pub fn UpdateWindow(window: HWND) -> BOOL;
        pub fn InvalidateRect(window: HWND, rect: *const RECT, erase: BOOL) -> BOOL;
        pub fn BeginPaint(window: HWND, paint: *mut PAINTSTRUCT) -> HDC;
        pub fn EndPaint(window: HWND, paint: *const PAINTSTRUCT) -> BOOL;
        pub fn SetTimer(
            window: HWND, id: usize, milliseconds: u32, callback: *const c_void,
        ) -> usize;
        pub fn KillTimer(window: HWND, id: usize) -> BOOL;
        pub fn LoadCursorW(instance: HINSTANCE, name: *const u16) -> HCURSOR;
        pub fn PeekMessageW(
            message: *mut MSG, window: HWND, first: u32, last: u32, remove: u32,
        ) -> BOOL;
        pub fn GetMessageW(message: *mut MSG, window: HWND, first: u32, last: u32) -> BOOL;
        pub fn TranslateMessage(message: *const MSG) -> BOOL;
        pub fn DispatchMessageW(message: *const MSG) -> LRESULT;
        pub fn PostQuitMessage(code: i32);
    }
}
