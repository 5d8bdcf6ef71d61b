// Declarations of the Win32 and Direct3D 9 subset that the library calls, for
// builds that are not Windows. Names, values and signatures follow the
// platform's documentation; the implementations come from the test fake.
#ifndef VUROZIZI3R_PLATFORM_NATIVE_PLATFORM_H_
#define VUROZIZI3R_PLATFORM_NATIVE_PLATFORM_H_

#include <cstdint>

#include "vurozizi3r/platform_types.h"

#define WINAPI
#define STDMETHODCALLTYPE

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

union LARGE_INTEGER {
  LONGLONG QuadPart;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct RGNDATA;

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define MAKEFOURCC(a, b, c, d)                                  \
  (static_cast<DWORD>(static_cast<std::uint8_t>(a)) |           \
   (static_cast<DWORD>(static_cast<std::uint8_t>(b)) << 8) |    \
   (static_cast<DWORD>(static_cast<std::uint8_t>(c)) << 16) |   \
   (static_cast<DWORD>(static_cast<std::uint8_t>(d)) << 24))

// GetSystemMetrics: the virtual screen's size (every monitor together).
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;

constexpr HRESULT D3D_OK = 0;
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

enum D3DFORMAT : std::uint32_t {
  D3DFMT_UNKNOWN = 0,
};

enum D3DDEVTYPE : std::uint32_t {
  D3DDEVTYPE_HAL = 1,
};

enum D3DPOOL : std::uint32_t {
  D3DPOOL_DEFAULT = 0,
};

enum D3DMULTISAMPLE_TYPE : std::uint32_t {
  D3DMULTISAMPLE_NONE = 0,
};

enum D3DSWAPEFFECT : std::uint32_t {
  D3DSWAPEFFECT_DISCARD = 1,
};

enum D3DBACKBUFFER_TYPE : std::uint32_t {
  D3DBACKBUFFER_TYPE_MONO = 0,
};

enum D3DTEXTUREFILTERTYPE : std::uint32_t {
  D3DTEXF_LINEAR = 2,
};

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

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

// The leading fields of the capability record, through the largest texture
// size; the library reads DevCaps and the two sizes.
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
};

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

struct IUnknown {
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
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

struct IDirect3DDevice9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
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

 protected:
  ~IDirect3DDevice9() = default;
};

struct IDirect3D9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(
      UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(
      UINT adapter, D3DDEVTYPE device_type, D3DFORMAT source_format,
      D3DFORMAT target_format) = 0;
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
IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI GetClientRect(HWND window, RECT* rect);
int WINAPI GetSystemMetrics(int index);
LONG WINAPI GetMessageTime(void);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
}

#endif  // VUROZIZI3R_PLATFORM_NATIVE_PLATFORM_H_
