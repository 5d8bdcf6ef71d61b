// A scriptable fake of the platform calls the library makes, for the native
// build. It keeps
//  - a ledger: every fake object counts its references and is listed while
//    alive, so a test sees leaks, double releases (ASan) and counts;
//  - a journal: every call as one line of text with its arguments;
//  - a script: the n-th call of a method fails with a chosen HRESULT, queued
//    TestCooperativeLevel answers, a null Direct3DCreate9, lock refusals;
//  - surfaces and textures backed by real memory at a chosen pitch, with
//    guard bytes around the used part of every row and around the whole
//    block;
//  - the drawing state of each device (bound textures and pixel shader,
//    shader constants, render, sampler and texture stage states, FVF) and a
//    record of every draw;
//  - windows that exist or not, with settable client rectangles, and a
//    settable performance counter and frequency.
//
// Object names in the journal are "<kind>#<n>" with n counting from 1 after
// Reset(): d3d, device, surface (offscreen), backbuffer, texture,
// pixelshader; windows are "hwnd#<n>". Rectangles print as
// {left,top,right,bottom}, absent pointers as null, formats as YV12, L8, A8L8
// or their number, flags and usages in hex, other values in decimal.
//
// The journal lines of the texture and shader calls, for example:
//   CheckDeviceFormat(0,1,22,0x200,3,L8)       adapter, device type, adapter
//                                              format, usage, resource type
//   CreateTexture(640,360,1,0x200,L8,0,null) -> texture#3
//   LockRect(texture#3,0,null,0x2000)          texture, level, rect, flags
//   UnlockRect(texture#3,0)
//   CreatePixelShader(ps_2_0,60) -> pixelshader#4   version, token count
//   SetPixelShader(pixelshader#4)
//   SetPixelShaderConstantF(0,{-0.0627451,-0.501961,-0.501961,0},{...},4)
//   SetTexture(0,texture#3)
//   SetSamplerState(0,5,2)                     sampler, type, value
//   SetTextureStageState(0,1,1)                stage, type, value
//   SetRenderState(22,1)                       state, value
//   SetFVF(0x104)
//   DrawPrimitiveUP(5,2,vertices,24)           type, primitives, -, stride
//   GetRenderTargetData(backbuffer#2,surface#5)
// A failed creation has no " -> " part. Texture locks are scripted as
// "LockRect" and "UnlockRect", like surface locks. The references a device
// holds on its bound textures and pixel shader (as Direct3D's does, from
// binding to unbinding or the device's end) count in ReferencesOf but are
// not journalled.
#ifndef VUROZIZI3R_TESTS_FAKE_PLATFORM_FAKE_PLATFORM_H_
#define VUROZIZI3R_TESTS_FAKE_PLATFORM_FAKE_PLATFORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

// Platform names that only the tests and the fake use; the seam declares just
// what the library calls. Values from the platform's documentation.
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000u;
constexpr D3DFORMAT D3DFMT_R5G6B5 = static_cast<D3DFORMAT>(23);

namespace fake {

// Forgets every script, window, journal line and counter, and starts object
// numbering at 1 again. Objects still alive stay alive (and listed). The
// library's process-wide device tries start over, as in a new process.
void Reset();
// Forgets the journal, the per-method call counts and every script, keeping
// windows, objects, names and settings.
void RestartScript();

// --- Journal -----------------------------------------------------------------
const std::vector<std::string>& Journal();
// The journal without AddRef and Release lines.
std::vector<std::string> Calls();
// Lines of Calls() whose method name is `method`.
std::vector<std::string> CallsOf(const std::string& method);
std::size_t CountOf(const std::string& method);
void ClearJournal();
// While quiet, calls are neither journalled nor counted nor failed, so the
// fake itself allocates only when it makes an object (for allocation
// counting), and then InPlatformCall() is true.
void SetQuiet(bool quiet);
bool InPlatformCall();

// --- Ledger ------------------------------------------------------------------
struct LiveObject {
  std::string name;  // e.g. "surface#4"
  ULONG references;
};
std::vector<LiveObject> LiveObjects();
std::size_t LiveCount();
// The journal name of an object handed out by the fake ("null" for null).
std::string NameOf(const void* object);
ULONG ReferencesOf(const IUnknown* object);

// --- Surfaces ----------------------------------------------------------------
// A back buffer, and an offscreen surface of format X8R8G8B8 or A8R8G8B8,
// holds 4 bytes a pixel (B, G, R, A in memory; zero at first); a surface of
// any other format holds the YV12 layout. Clear fills the back buffer (whole,
// or the given rectangles clipped to it), with 0xFF in the X byte of an
// X8R8G8B8 one. GetRenderTargetData copies a back buffer into a
// D3DPOOL_SYSTEMMEM RGB surface of its size and refuses anything else with
// D3DERR_INVALIDCALL. StretchRect leaves the destination's pixels untouched
// (a YV12 picture is not converted).
struct SurfaceInfo {
  std::uint32_t width;
  std::uint32_t height;
  std::size_t pitch;
  bool back_buffer;
  D3DFORMAT format;
  D3DPOOL pool;
};
// A null surface (a test's view that made none) reads as all zero.
SurfaceInfo InfoOf(IDirect3DSurface9* surface);
// The surface's locked block: for YV12, pitch x height luma rows followed by
// the two chroma planes at half the pitch; for RGB, height rows of pitch
// bytes.
const std::uint8_t* BitsOf(IDirect3DSurface9* surface);
// The pixel at x, y of a back buffer or RGB surface as 0xAARRGGBB; 0 for a
// null or YV12 surface or a pixel outside it.
D3DCOLOR PixelAt(IDirect3DSurface9* surface, std::uint32_t x, std::uint32_t y);
// The same of the back buffer of `device`, or with null of the newest live
// device, whether or not GetBackBuffer has made its surface.
D3DCOLOR BackBufferPixelAt(std::uint32_t x, std::uint32_t y,
                           const IDirect3DDevice9* device = nullptr);
// Whether the surface is width x height and holds the I420 picture `bytes`
// (size bytes long) as YV12: luma rows, then V, then U at half the pitch;
// what a pass would show.
bool SurfaceHolds(IDirect3DSurface9* surface, const std::uint8_t* bytes,
                  std::size_t size, std::uint32_t width, std::uint32_t height);
// Every byte outside the used part of the rows (and the guards around the
// block) still holds the fill pattern, in every live surface.
bool AllGuardsIntact();
constexpr std::uint8_t kGuardByte = 0xA5;
// Pitch of new surfaces and textures: the row's bytes rounded up to 4, plus
// this (default 32).
void SetPitchPadding(std::size_t extra);

// --- Textures ----------------------------------------------------------------
// CreateTexture makes one level (it refuses other level counts), of L8 (1
// byte a texel), A8L8 (2: L, then A) or X8R8G8B8 / A8R8G8B8 (4: B, G, R, A)
// if SetTextureFormats allows the format. It refuses empty sizes, sizes
// above SetMaxTextureSize and, by the TextureCaps set, sizes that are not
// powers of two (POW2 without NONPOW2CONDITIONAL) or not square
// (SQUAREONLY). A texture of D3DPOOL_DEFAULT locks only if made with
// D3DUSAGE_DYNAMIC; only level 0 locks, once at a time. A D3DLOCK_DISCARD
// lock hands back undefined contents: the fake writes the guard byte over
// every texel first.
struct TextureInfo {
  std::uint32_t width;
  std::uint32_t height;
  std::size_t pitch;
  D3DFORMAT format;
  DWORD usage;
  D3DPOOL pool;
};
// A null texture reads as all zero.
TextureInfo InfoOf(IDirect3DTexture9* texture);
// The texture's locked block: height rows of pitch bytes.
const std::uint8_t* BitsOf(IDirect3DTexture9* texture);
// The live texture of that journal name ("texture#3"), or null.
IDirect3DTexture9* TextureNamed(const std::string& name);

// --- Drawing state -----------------------------------------------------------
// These read the state of `device`, or with null of the newest live device;
// without a live device they answer null, nothing or 0.
IDirect3DTexture9* BoundTexture(DWORD stage, const IDirect3DDevice9* device = nullptr);
IDirect3DPixelShader9* BoundPixelShader(const IDirect3DDevice9* device = nullptr);
// The float constant registers start_register .. start_register + count - 1,
// four floats each (registers never set read 0).
std::vector<float> PixelShaderConstants(UINT start_register, UINT count,
                                        const IDirect3DDevice9* device = nullptr);
// The value last set, or nothing if the device never set it.
std::optional<DWORD> RenderState(D3DRENDERSTATETYPE state,
                                 const IDirect3DDevice9* device = nullptr);
std::optional<DWORD> SamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type,
                                  const IDirect3DDevice9* device = nullptr);
std::optional<DWORD> TextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                       const IDirect3DDevice9* device = nullptr);
DWORD FvfOf(const IDirect3DDevice9* device = nullptr);
// The token count of a shader the fake made (its end token included), or 0.
std::size_t TokenCountOf(const IDirect3DPixelShader9* shader);

// The reference rasteriser: a DrawPrimitiveUP draws into the back buffer
// what Direct3D 9 would when
//  - it is a triangle strip of FVF D3DFVF_XYZRHW | D3DFVF_TEX1 (x, y, z,
//    rhw, u, v as floats, at a stride of 24 bytes or more),
//  - one of the shaders of yuv_shaders.h is bound (I420: Y, U, V textures on
//    samplers 0..2; NV12: Y on 0, U and V as an A8L8 texture on 1), each of
//    its samplers has an unlocked texture, D3DTEXF_LINEAR for MINFILTER and
//    MAGFILTER and D3DTADDRESS_CLAMP for ADDRESSU and ADDRESSV,
//  - alpha blending is off or writes the source alone (ONE, ZERO or
//    SRCALPHA, INVSRCALPHA: the shaders write alpha 1), the scissor test off.
// Then every pixel whose centre lies inside a triangle gets
// round(255 * saturate(M * (yuv + c0))) from the constants c0..c3 last set,
// alpha 255, where the planes are sampled at the pixel's u, v as Direct3D's
// bilinear filter with clamp addressing does (texel i's centre at
// (i + 0.5) / size). As in Direct3D 9, pixel (x, y)'s centre is the integer
// point (x, y), so a quad maps texels onto pixels one to one when its
// corners lie half a pixel up and left of the pixel edges (a quad from
// (-0.5, -0.5) to (w - 0.5, h - 0.5) for w x h); a centre on an edge belongs
// to a top or left edge only; u and v interpolate across each triangle (with
// perspective by rhw), which for a rectangle whose corner coordinates are
// an affine picture of it (scaled, rotated, mirrored) is the bilinear
// interpolation of the corners; triangles that D3DRS_CULLMODE culls
// (counter-clockwise ones by default) draw nothing. Every other draw is
// recorded but leaves the pixels alone, and so does StretchRect.
//
// Every DrawPrimitiveUP that succeeded since Reset, ClearJournal or
// RestartScript (not while quiet). DrawPrimitiveUP is refused outside
// BeginScene / EndScene and for a null vertex pointer; a count of 0
// primitives draws nothing and succeeds, as on Wine.
struct Draw {
  std::string device;
  D3DPRIMITIVETYPE type;
  UINT primitive_count;
  UINT stride;
  DWORD fvf;
  // The vertices' bytes as floats: stride / 4 of them per vertex.
  std::vector<float> vertices;
  // The journal names of the textures bound to stages 0..2 ("null" if none).
  std::array<std::string, 3> textures;
  std::string pixel_shader;
  // c0..c3 at the draw, four floats each.
  std::array<float, 16> constants;
  // Whether the reference rasteriser drew it, and if not, why not.
  bool rasterised;
  std::string not_rasterised_because;
};
const std::vector<Draw>& Draws();

// --- Script ------------------------------------------------------------------
// The n-th call (from 1, counted since Reset) of `method` answers `result`
// (for Direct3DCreate9: null; for GetClientRect, IsWindow and the counter
// calls: FALSE).
void FailCall(const std::string& method, int nth, HRESULT result = E_FAIL);
// Every call of `method` answers `result` until Reset.
void FailAlways(const std::string& method, HRESULT result = E_FAIL);
// The n-th failable call of any method (every call but AddRef and Release),
// counted from 1 since Reset, fails. 0 turns it off.
void FailNthFailableCall(long nth);
long FailableCallCount();
// TestCooperativeLevel answers these in order, then D3D_OK.
void QueueCooperativeLevel(HRESULT result);
void SetDisplayFormat(D3DFORMAT format);
// Display formats that CheckDeviceFormatConversion accepts from YV12;
// default X8R8G8B8 only.
void SetConvertibleFormats(std::vector<D3DFORMAT> formats);
void SetDevCaps(DWORD dev_caps);
// The largest texture GetDeviceCaps reports (default 16384 x 16384).
void SetMaxTextureSize(DWORD width, DWORD height);
// The PixelShaderVersion GetDeviceCaps reports; default 0 (no shaders).
// CreatePixelShader refuses shaders of a later version than this.
void SetPixelShaderVersion(DWORD version);
// The TextureCaps GetDeviceCaps reports; default 0.
void SetTextureCaps(DWORD texture_caps);
// The formats that CheckDeviceFormat accepts for textures (with usage 0 or
// D3DUSAGE_DYNAMIC, on the HAL device) and CreateTexture makes; default L8
// A8L8, A8R8G8B8 and X8R8G8B8 (every device has the last two).
void SetTextureFormats(std::vector<D3DFORMAT> formats);
// A device as Wine answers for it: pixel shader 2.0, L8 and A8L8 textures.
void EnableShaderDevice();
// Whether CreateDevice accepts a null or dead focus window (Wine does, the
// default here refuses as Windows does).
void SetCreateDeviceWithoutWindow(bool allowed);
// CreateDevice answers D3DERR_OUTOFVIDEOMEMORY for a back buffer wider or
// taller than this (default: no limit; 0 x 0 lifts it).
void SetBackBufferLimit(UINT width, UINT height);

// --- Windows -----------------------------------------------------------------
HWND NewWindow(LONG client_width, LONG client_height);
void CloseWindow(HWND window);
void SetClientSize(HWND window, LONG client_width, LONG client_height);
// The virtual screen (every monitor together) that GetSystemMetrics reports;
// default 1920 x 1080, one monitor. 0 x 0 models a platform that tells none.
void SetVirtualScreen(int width, int height);

// --- Message loop -----------------------------------------------------------
// GetMessageTime answers the time of the last message the thread's loop
// retrieved. By default the loop runs between any two calls (every answer
// is new); held, the answer changes only with RunMessageLoop.
void HoldMessageLoop(bool held);
void RunMessageLoop();
// Presents of a device are lost (nothing reaches the window) until the
// message loop has run since the device was made, as on Wine.
void LosePresentsBeforeMessageLoop(bool lose);
// Presents of a device younger than this (the fake's clock) are lost too;
// 0, the default, loses none for their age.
void LosePresentsOfDevicesYoungerThan(std::uint64_t milliseconds);
std::size_t PresentsSeen();
bool LastPresentSeen();

// --- Clock -------------------------------------------------------------------
void SetFrequency(LONGLONG counts_per_second);
void SetCounter(LONGLONG count);
// Sets the counter to exactly `milliseconds` at the current frequency.
void SetMilliseconds(std::uint64_t milliseconds);
// Every later call of `method` moves the counter on by `counts` (time that
// the call takes), until Reset.
void AdvanceCounterOnCall(const std::string& method, LONGLONG counts);

}  // namespace fake

#endif  // VUROZIZI3R_TESTS_FAKE_PLATFORM_FAKE_PLATFORM_H_
