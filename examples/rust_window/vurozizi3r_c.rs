//! Rust declarations of the C interface, include/vurozizi3r/vurozizi3r_c.h,
//! written by hand: every constant, type and function of the header under
//! its C name, with its C layout. The header is the manual; what each
//! function does, accepts and answers is said there.
//!
//! tests/c_api/check_rust_bindings.py compares this file with the header
//! (names, values, field order, argument and result types), so neither can
//! change without the other.
//!
//! Types: int32_t is i32, uint32_t u32, uint8_t u8, char c_char, void c_void;
//! `T*` is `*mut T`, `const T*` is `*const T`. The functions use the C
//! calling convention (VZ_CALL, __cdecl): `extern "C"`. They live in
//! vurozizi3r_c.dll, linked through its import library libvurozizi3r_c.dll.a.
#![allow(non_camel_case_types, non_snake_case, dead_code)]

use std::ffi::c_void;
use std::os::raw::c_char;

// --- Versions ---------------------------------------------------------------

pub const VZ_VERSION_MAJOR: u32 = 1;
pub const VZ_VERSION_MINOR: u32 = 3;
pub const VZ_VERSION_PATCH: u32 = 0;

/// VZ_MAKE_VERSION(major, minor, patch), as vz_version() answers it.
pub const fn VZ_MAKE_VERSION(major: u32, minor: u32, patch: u32) -> u32 {
    (major << 16) | (minor << 8) | patch
}

// --- Results ----------------------------------------------------------------

pub type vz_result = i32;

pub const VZ_OK: vz_result = 0;
pub const VZ_ERROR_NULL_ARGUMENT: vz_result = 1;
pub const VZ_ERROR_EMPTY_KEY: vz_result = 2;
pub const VZ_ERROR_NO_SUCH_SUBVIEW: vz_result = 3;
pub const VZ_ERROR_BAD_SIZE: vz_result = 4;
pub const VZ_ERROR_NULL_PLANE: vz_result = 5;
pub const VZ_ERROR_BAD_STRIDE: vz_result = 6;
pub const VZ_ERROR_BAD_ROTATION: vz_result = 7;
pub const VZ_ERROR_BAD_FORMAT: vz_result = 8;
pub const VZ_ERROR_TOO_LARGE: vz_result = 9;
pub const VZ_ERROR_OUT_OF_MEMORY: vz_result = 10;
pub const VZ_ERROR_NO_DEVICE: vz_result = 11;
pub const VZ_ERROR_NO_WINDOW: vz_result = 12;
pub const VZ_ERROR_BAD_INDEX: vz_result = 13;
pub const VZ_ERROR_BUFFER_TOO_SMALL: vz_result = 14;
pub const VZ_ERROR_INTERNAL: vz_result = 15;
pub const VZ_ERROR_BAD_VALUE: vz_result = 16;

// --- Enumerated values (C enumerators: int) ----------------------------------

// Draw paths (vz_set_draw_path, vz_stats::draw_path).
pub const VZ_PATH_AUTO: i32 = 0;
pub const VZ_PATH_SHADER: i32 = 1;
pub const VZ_PATH_SURFACE: i32 = 2;

// Matrices and ranges (vz_set_subview_color).
pub const VZ_MATRIX_AUTO: i32 = 0;
pub const VZ_MATRIX_BT601: i32 = 1;
pub const VZ_MATRIX_BT709: i32 = 2;
pub const VZ_RANGE_LIMITED: i32 = 0;
pub const VZ_RANGE_FULL: i32 = 1;

// Render modes (vz_layout::render_mode).
pub const VZ_RENDER_FILL: i32 = 1;
pub const VZ_RENDER_FIT: i32 = 2;
pub const VZ_RENDER_COVER: i32 = 3;

// Pixel formats (vz_frame::format).
pub const VZ_FORMAT_I420: i32 = 0;
pub const VZ_FORMAT_NV12: i32 = 1;

// Rotations (vz_frame::rotation), VZ_MIRROR OR-ed into one of the four.
pub const VZ_ROTATE_0: i32 = 0;
pub const VZ_ROTATE_90: i32 = 1;
pub const VZ_ROTATE_FLIP: i32 = 2;
pub const VZ_ROTATE_270: i32 = 3;
pub const VZ_MIRROR: i32 = 0x100;

// --- Records ------------------------------------------------------------------

/// Where and how one sub-view is drawn. 28 bytes.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct vz_layout {
    pub render_mode: i32,
    pub full_view: i32,
    pub x: i32,
    pub y: i32,
    pub width: u32,
    pub height: u32,
    pub z_order: u32,
}

/// One decoded frame: plane pointers and strides, read during the call only.
#[repr(C)]
#[derive(Clone, Copy, Debug)]
pub struct vz_frame {
    pub format: i32,
    pub width: i32,
    pub height: i32,
    pub rotation: i32,
    pub planes: [*const u8; 3],
    pub strides: [i32; 3],
}

/// A view's counts (vz_get_stats); struct_size set by the host. 44 bytes.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct vz_stats {
    pub struct_size: u32,
    pub frames_taken: u32,
    pub frames_dropped: u32,
    pub frames_replaced_unshown: u32,
    pub passes: u32,
    pub presents_failed: u32,
    pub devices_made: u32,
    pub device_failures: u32,
    pub surfaces_busy: u32,
    pub last_present_ms: u32,
    pub draw_path: u32,
}

/// One sub-view's counts (vz_get_subview_stats). 20 bytes.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct vz_subview_stats {
    pub struct_size: u32,
    pub frames_taken: u32,
    pub frames_shown: u32,
    pub frames_replaced_unshown: u32,
    pub last_shown_frame: u32,
}

/// The opaque view: only ever behind a pointer from vz_create.
#[repr(C)]
pub struct vz_view {
    _opaque: [u8; 0],
}

/// How a sub-view's tile is drawn (vz_set_subview_style). 20 bytes.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct vz_tile_style {
    pub struct_size: u32,
    pub border_argb: u32,
    pub border_width: u32,
    pub corner_radius: u32,
    pub placeholder_argb: u32,
}

// The sizes the header gives; a record that the host and the library saw
// differently would be read or written past its end.
const _: () = assert!(std::mem::size_of::<vz_layout>() == 28);
const _: () = assert!(std::mem::size_of::<vz_stats>() == 44);
const _: () = assert!(std::mem::size_of::<vz_subview_stats>() == 20);
const _: () = assert!(std::mem::size_of::<vz_tile_style>() == 20);
// vz_frame: 56 bytes on x64 (4 bytes of tail padding), 40 on x86.
const _: () = assert!(
    std::mem::size_of::<vz_frame>() == if cfg!(target_pointer_width = "64") { 56 } else { 40 }
);

// --- Functions ------------------------------------------------------------------

#[link(name = "vurozizi3r_c")]
extern "C" {
    pub fn vz_version() -> u32;
    pub fn vz_check_d3d() -> i32;
    pub fn vz_result_text(result: vz_result) -> *const c_char;
    pub fn vz_create(out_view: *mut *mut vz_view) -> vz_result;
    pub fn vz_destroy(view: *mut vz_view);
    pub fn vz_attach_window(view: *mut vz_view, window: *mut c_void) -> vz_result;
    pub fn vz_release_resources(view: *mut vz_view) -> vz_result;
    pub fn vz_set_background_color(view: *mut vz_view, argb: u32) -> vz_result;
    pub fn vz_set_subview(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32,
        layout: *const vz_layout, refresh: i32,
    ) -> vz_result;
    pub fn vz_remove_subview(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32, refresh: i32,
    ) -> vz_result;
    pub fn vz_remove_all_subviews(view: *mut vz_view, refresh: i32) -> vz_result;
    pub fn vz_has_subview(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32, has: *mut i32,
    ) -> vz_result;
    pub fn vz_subview_count(view: *mut vz_view, count: *mut u32) -> vz_result;
    pub fn vz_get_subview(
        view: *mut vz_view, index: u32, key_buffer: *mut c_char, key_buffer_size: u32,
        key_length: *mut u32, source_type: *mut i32, layout: *mut vz_layout,
    ) -> vz_result;
    pub fn vz_draw_frame(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32,
        frame: *const vz_frame,
    ) -> vz_result;
    pub fn vz_refresh(view: *mut vz_view) -> vz_result;
    pub fn vz_poll(view: *mut vz_view, next_ms: *mut i32) -> vz_result;
    pub fn vz_get_stats(view: *mut vz_view, stats: *mut vz_stats) -> vz_result;
    pub fn vz_get_subview_stats(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32,
        stats: *mut vz_subview_stats,
    ) -> vz_result;
    pub fn vz_set_draw_path(view: *mut vz_view, path: i32) -> vz_result;
    pub fn vz_set_subview_color(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32, matrix: i32,
        range: i32,
    ) -> vz_result;
    pub fn vz_snapshot(
        view: *mut vz_view, pixels: *mut c_void, stride: i32, width: u32, height: u32,
    ) -> vz_result;
    pub fn vz_set_overlay(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32, overlay_id: u32,
        bgra: *const u8, stride: i32, width: u32, height: u32, x: i32, y: i32, refresh: i32,
    ) -> vz_result;
    pub fn vz_set_subview_style(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32,
        style: *const vz_tile_style, refresh: i32,
    ) -> vz_result;
    pub fn vz_set_subview_crop(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32, x: u32, y: u32,
        width: u32, height: u32,
    ) -> vz_result;
    pub fn vz_clear_picture(
        view: *mut vz_view, key: *const c_char, key_length: u32, source_type: i32, refresh: i32,
    ) -> vz_result;
}
