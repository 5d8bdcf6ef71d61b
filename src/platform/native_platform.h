// Declarations of the Win32 and Direct3D 9 subset that the library calls, for
// builds that are not Windows. Names, values and signatures follow the
// platform's documentation; the implementations come from the test fake.
#ifndef VUROZIZI3R_PLATFORM_NATIVE_PLATFORM_H_
#define VUROZIZI3R_PLATFORM_NATIVE_PLATFORM_H_

#include <cstdint>

#include "vurozizi3r/platform_types.h"

#define WINAPI
#define STDMETHODCALLTYPE

// The integer types have fixed widths because long is 32 bits on Windows but 64 on most other
// 64-bit systems.
typedef int BOOL;
typedef std::int32_t INT;
typedef std::uint32_t UINT;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::int32_t HRESULT;
typedef std::int64_t LONGLONG;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Only the 64-bit member exists here, so code that reads the two 32-bit halves builds on Windows
// alone.
union LARGE_INTEGER {
  LONGLONG QuadPart;
};

// The right and bottom edges are exclusive: left 0 and right 640 make a width of 640.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// Stays an incomplete type: Present takes only a pointer to it, and callers can pass null.
struct RGNDATA;

// The sign decides, not equality with D3D_OK, so a positive code counts as success too.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// The first character lands in the lowest byte: 'Y', 'V', '1', '2' gives 0x32315659. Going through
// uint8_t first keeps a negative char from spreading its sign into the higher bytes.
#define MAKEFOURCC(a, b, c, d)                                  \
  (static_cast<DWORD>(static_cast<std::uint8_t>(a)) |           \
   (static_cast<DWORD>(static_cast<std::uint8_t>(b)) << 8) |    \
   (static_cast<DWORD>(static_cast<std::uint8_t>(c)) << 16) |   \
   (static_cast<DWORD>(static_cast<std::uint8_t>(d)) << 24))

// GetSystemMetrics: the virtual screen's size (every monitor together).
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;

constexpr HRESULT D3D_OK = 0;
// The top bit is set, so the cast to the signed HRESULT gives a negative number (-2005530519),
// which FAILED relies on.
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DPRESENTFLAG_VIDEO 0x00000010
#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DCLEAR_TARGET 0x00000001L
#define D3DLOCK_DONOTWAIT 0x00004000L
#define D3DLOCK_DISCARD 0x00002000L
#define D3DLOCK_READONLY 0x00000010L
#define D3DUSAGE_DYNAMIC 0x00000200L
#define D3DUSAGE_RENDERTARGET 0x00000001L
// The TEX values are a count held in a bit field, not flags: TEX1 | TEX2 would be 0x300, three
// coordinate sets. Use one of them, joined with the position and colour bits.
#define D3DFVF_TEX2 0x200
#define D3DFVF_XYZRHW 0x004
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_TEX1 0x100
// The major version sits above the minor, so versions compare as plain numbers: 2.0 is 0xFFFF0200
// and lies below 3.0, 0xFFFF0300.
#define D3DPS_VERSION(major, minor) (0xFFFF0000u | ((major) << 8) | (minor))
// TextureCaps bits.
#define D3DPTEXTURECAPS_POW2 0x00000002L
#define D3DPTEXTURECAPS_SQUAREONLY 0x00000020L
// Qualifies the POW2 bit: with both set, a size such as 1280 x 720 is allowed under limits such as
// clamped addressing and a single mip level.
#define D3DPTEXTURECAPS_NONPOW2CONDITIONAL 0x00000100L

// The fixed underlying type lets a D3DFORMAT hold values not listed, such as a MAKEFOURCC code.
// Without it, casting a number that large to the enum would be undefined.
enum D3DFORMAT : std::uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
};

enum D3DRESOURCETYPE : std::uint32_t {
  D3DRTYPE_TEXTURE = 3,
};

enum D3DPRIMITIVETYPE : std::uint32_t {
  D3DPT_TRIANGLESTRIP = 5,
};

enum D3DRENDERSTATETYPE : std::uint32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_LIGHTING = 137,
  D3DRS_SCISSORTESTENABLE = 174,
};

// Values of the render states above.
constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DCULL_NONE = 1;
// As source factor this suits premultiplied pixels, whose colour already contains alpha; SRCALPHA
// suits straight ones. Either pairs with INVSRCALPHA for the target: under a source alpha of 128,
// a target value of 200 contributes 200 x 127 / 255, about 100.
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;

enum D3DSAMPLERSTATETYPE : std::uint32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
};

// Texture stage operations and arguments.
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTA_DIFFUSE = 0;
// The result of the stage before; in stage 0 it is the diffuse colour.
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;

enum D3DTEXTUREADDRESS : std::uint32_t {
  D3DTADDRESS_CLAMP = 3,
};

enum D3DTEXTURESTAGESTATETYPE : std::uint32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
};

enum D3DDEVTYPE : std::uint32_t {
  D3DDEVTYPE_HAL = 1,
};

enum D3DPOOL : std::uint32_t {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_SYSTEMMEM = 2,
};

enum D3DMULTISAMPLE_TYPE : std::uint32_t {
  D3DMULTISAMPLE_NONE = 0,
};

// After Present the back buffer's contents are undefined, so a pass cannot build on the picture of
// the one before.
enum D3DSWAPEFFECT : std::uint32_t {
  D3DSWAPEFFECT_DISCARD = 1,
};

enum D3DBACKBUFFER_TYPE : std::uint32_t {
  D3DBACKBUFFER_TYPE_MONO = 0,
};

enum D3DTEXTUREFILTERTYPE : std::uint32_t {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
};

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

// CreateDevice takes this through a non-const pointer and may write to it: a windowed back buffer
// size of 0 is replaced by the window's client size.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

// The fields of the capability record that the library reads (DevCaps,
// TextureCaps, the largest texture, the pixel shader version), in the
// platform's order; the fields between them are left out.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps;
  DWORD Caps2;
  DWORD Caps3;
  DWORD PresentationIntervals;
  DWORD CursorCaps;
  DWORD DevCaps;
  DWORD PrimitiveMiscCaps;
  DWORD RasterCaps;
  DWORD ZCmpCaps;
  DWORD SrcBlendCaps;
  DWORD DestBlendCaps;
  DWORD AlphaCmpCaps;
  DWORD ShadeCaps;
  DWORD TextureCaps;
  DWORD TextureFilterCaps;
  DWORD CubeTextureFilterCaps;
  DWORD VolumeTextureFilterCaps;
  DWORD TextureAddressCaps;
  DWORD VolumeTextureAddressCaps;
  DWORD LineCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  // Fields are skipped just before this one, so its offset differs from that in the Windows
  // header; reach it by name. It compares directly with D3DPS_VERSION values.
  DWORD PixelShaderVersion;
};

// Pitch counts bytes from row to row and may exceed the row's used part: with a pitch of 1344, row
// 2 starts 2688 bytes after pBits. The pointer is good only until the matching UnlockRect.
struct D3DLOCKED_RECT {
  INT Pitch;
  void* pBits;
};

struct D3DRECT {
  LONG x1;
  LONG y1;
  LONG x2;
  LONG y2;
};

// Windows puts QueryInterface first, so the vtables here differ from the platform's, and only
// objects compiled against these declarations can be called through them.
struct IUnknown {
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  // Protected and not virtual: deleting through an interface pointer does not compile, which
  // leaves Release as the way to end a reference.
  ~IUnknown() = default;
};

struct IDirect3DSurface9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked,
                                             const RECT* rect,
                                             DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect() = 0;

 protected:
  ~IDirect3DSurface9() = default;
};

struct IDirect3DBaseTexture9 : IUnknown {
 protected:
  ~IDirect3DBaseTexture9() = default;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked,
                                             const RECT* rect,
                                             DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) = 0;
  // The surface arrives with a reference of its own, which the caller must release.
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceLevel(
      UINT level, IDirect3DSurface9** surface) = 0;

 protected:
  ~IDirect3DTexture9() = default;
};

struct IDirect3DPixelShader9 : IUnknown {
 protected:
  ~IDirect3DPixelShader9() = default;
};

// Declares no Reset, so code built against it has to create a new device to recover from
// D3DERR_DEVICENOTRESET.
struct IDirect3DDevice9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
  // A count of 0 with null rects clears the whole target; z and stencil have no effect when the
  // flags hold only D3DCLEAR_TARGET.
  virtual HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects,
                                          DWORD flags, D3DCOLOR color,
                                          float z, DWORD stencil) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(
      UINT swap_chain, UINT back_buffer, D3DBACKBUFFER_TYPE type,
      IDirect3DSurface9** surface) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(
      UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
      IDirect3DSurface9** surface, HANDLE* shared_handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE StretchRect(
      IDirect3DSurface9* source, const RECT* source_rect,
      IDirect3DSurface9* destination, const RECT* destination_rect,
      D3DTEXTUREFILTERTYPE filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE Present(const RECT* source_rect,
                                            const RECT* dest_rect,
                                            HWND dest_window_override,
                                            const RGNDATA* dirty_region) = 0;
  // The texture and shader drawing of the C interface's shader path, and
  // the read-back of its snapshot.
  virtual HRESULT STDMETHODCALLTYPE CreateTexture(
      UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
      D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared_handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(
      const DWORD* function, IDirect3DPixelShader9** shader) = 0;
  // Null returns to the fixed-function pipeline, where the texture stage states apply again.
  virtual HRESULT STDMETHODCALLTYPE SetPixelShader(
      IDirect3DPixelShader9* shader) = 0;
  // The count is in vectors of four: 3 vectors read 12 floats from data.
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(
      UINT start_register, const float* data, UINT vector4f_count) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTexture(
      DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler,
                                                    D3DSAMPLERSTATETYPE type,
                                                    DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTextureStageState(
      DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state,
                                                   DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) = 0;
  // Counts triangles, not vertices: a strip of 2 reads 4 vertices, enough for a quad. The stride
  // must match the FVF; XYZRHW, DIFFUSE and TEX1 take 16 + 4 + 8 = 28 bytes.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(
      D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
      UINT vertex_stride) = 0;
  // The destination must be a D3DPOOL_SYSTEMMEM surface of the render target's size and format.
  virtual HRESULT STDMETHODCALLTYPE GetRenderTargetData(
      IDirect3DSurface9* render_target, IDirect3DSurface9* destination) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};

struct IDirect3D9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(
      UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(
      UINT adapter, D3DDEVTYPE device_type, D3DFORMAT source_format,
      D3DFORMAT target_format) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormat(
      UINT adapter, D3DDEVTYPE device_type, D3DFORMAT adapter_format,
      DWORD usage, D3DRESOURCETYPE resource_type,
      D3DFORMAT check_format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter,
                                                  D3DDEVTYPE device_type,
                                                  D3DCAPS9* caps) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(
      UINT adapter, D3DDEVTYPE device_type, HWND focus_window,
      DWORD behavior_flags, D3DPRESENT_PARAMETERS* parameters,
      IDirect3DDevice9** device) = 0;

 protected:
  ~IDirect3D9() = default;
};

extern "C" {
// Answers the object itself, not an HRESULT: null on failure, otherwise with one reference that
// the caller owns, as ComRef::Adopt expects.
IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version);
BOOL WINAPI IsWindow(HWND window);
// Left and top come back as 0, so right and bottom are the client width and height.
BOOL WINAPI GetClientRect(HWND window, RECT* rect);
int WINAPI GetSystemMetrics(int index);
// Milliseconds in a signed 32-bit value that wraps, so intervals need unsigned subtraction.
LONG WINAPI GetMessageTime(void);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Ticks mean nothing without the frequency: at 10,000,000 per second, a difference of 50,000 is 5
// ms.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
}

#endif  // VUROZIZI3R_PLATFORM_NATIVE_PLATFORM_H_
