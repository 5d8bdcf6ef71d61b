// A d3d9.dll for the Wine tests only. Direct3DCreate9 is Wine's own, loaded
// from the system folder; the calls the library makes are hooked in Wine's
// shared virtual tables, so every object stays Wine's (its own checks of
// the table pointers still pass) and every call still reaches Wine, except
// those told to fail. A host loads it with WINEDLLOVERRIDES=d3d9=n,b from
// its own folder and steers it through the functions of fault_proxy.h.
//
// With VUROZIZI3R_D3D9_REFUSE_YV12=1 in the environment it answers about
// YV12 as DXVK does from the process's first call, for hosts that know
// nothing of it: no conversion from or to YV12, no YV12 format, no YV12
// surface or texture. It says so on stderr when it loads, and writes the
// calls it saw when the process ends.
#define CINTERFACE
#include <windows.h>
#include <d3d9.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "fault_proxy.h"

namespace {

// Indexes the name, time, fault and refusal arrays alike. A new call goes before kCallCount, which
// sizes them all, and needs its name at the same position in kCallNames.
enum Call {
  kDirect3DCreate9,
  kGetAdapterDisplayMode,
  kCheckDeviceFormatConversion,
  kGetDeviceCaps,
  kCreateDevice,
  kTestCooperativeLevel,
  kClear,
  kPresent,
  kCreateOffscreenPlainSurface,
  kLockRect,
  kCheckDeviceFormat,
  kStretchRect,
  kCreateTexture,
  kCreatePixelShader,
  kDrawPrimitiveUP,
  kCallCount
};

// Matched by position with Call: entry n names enumerator n. CallByName passes every entry to
// strcmp, so a name left out would shift those after it and leave a null pointer at the end.
const char* const kCallNames[kCallCount] = {
    "Direct3DCreate9",      "GetAdapterDisplayMode",
    "CheckDeviceFormatConversion",
    "GetDeviceCaps",        "CreateDevice",
    "TestCooperativeLevel", "Clear",
    "Present",              "CreateOffscreenPlainSurface",
    "LockRect",             "CheckDeviceFormat",
    "StretchRect",          "CreateTexture",
    "CreatePixelShader",    "DrawPrimitiveUP",
};

constexpr D3DFORMAT kFormatYV12 =
    static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'V', '1', '2'));
constexpr char kRefuseYV12Variable[] = "VUROZIZI3R_D3D9_REFUSE_YV12";

// A run of identical failures for one call. Enter lowers remaining with each failure it hands out
// and drops the entry when none is left; FaultProxyFailNext only queues counts above zero.
struct QueuedFault {
  HRESULT result;
  int remaining;
};

// One host thread drives a view at a time, so the state takes no lock.
struct State {
  // Milliseconds from NowMs in the order the calls came, including calls that were then failed or
  // refused. Nothing trims them, so the size is also the count since loading.
  std::vector<double> times[kCallCount];
  std::vector<QueuedFault> faults[kCallCount];
  // Addresses used for comparison only; no reference is held on the devices. CreateDevice adds
  // them and ReleaseDevice takes them out.
  std::vector<void*> live_devices;
  // A copy of live_devices taken by FaultProxyBreakDevices, so a device created afterwards is not
  // in it.
  std::vector<void*> broken_devices;
  HRESULT broken_result = D3D_OK;
  bool refuse_windowless = false;
  // Taken from the presentation parameters after the last CreateDevice that succeeded; zero until
  // then.
  int last_back_buffer_width = 0;
  int last_back_buffer_height = 0;
  // Back buffers larger than this are refused while refusals remain.
  int large_width = 0;
  int large_height = 0;
  HRESULT large_result = D3D_OK;
  // How many oversized CreateDevice calls are still to be refused; zero switches the size limit
  // off.
  int large_refusals = 0;
  // YV12 answered as DXVK does; the calls refused for it.
  bool refuse_yv12 = false;
  // Set only in DllMain. It stays true if the host later switches the rule off, and decides
  // whether the calls are written out at the end.
  bool refuse_yv12_from_environment = false;
  int yv12_refusals[kCallCount] = {};
};

// Made before DllMain runs and destroyed after its last call.
State the_state;

State& state() { return the_state; }

// Performance counter time in milliseconds: a count of 25,000,000 at 10,000,000 ticks a second
// gives 2500.0. The product is taken in double, so a large count cannot overflow an integer. The
// origin is arbitrary, so only differences between two times mean anything.
double NowMs() {
  static LARGE_INTEGER frequency{};
  // The frequency is fixed while the system runs, so one query serves all later calls.
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

// Exact, case-sensitive search. A null or unknown name gives -1, which each exported function must
// test before using it as an index.
int CallByName(const char* name) {
  if (name == nullptr) return -1;
  for (int call = 0; call < kCallCount; ++call) {
    if (std::strcmp(kCallNames[call], name) == 0) return call;
  }
  return -1;
}

// Records the call; true with the failure to answer when one is queued.
bool Enter(Call call, HRESULT* failure) {
  State& s = state();
  // The time is stored before the fault queue is looked at, so a failed call is counted like one
  // that reaches Wine.
  s.times[call].push_back(NowMs());
  std::vector<QueuedFault>& queue = s.faults[call];
  // The failure is left unwritten here, so a caller may read it only after true.
  if (queue.empty()) return false;
  *failure = queue.front().result;
  // Entries are used up in order: with {A, 2} and {B, 1} queued, the next three calls get A, A and
  // B, and the fourth goes on to Wine.
  if (--queue.front().remaining <= 0) queue.erase(queue.begin());
  return true;
}

// Points one slot of a shared virtual table at a hook, keeping what it held.
// A slot already hooked is left alone, so the first original is kept.
template <typename Fn>
void Hook(Fn* slot, Fn hook, Fn* original) {
  // Without this test a second pass over the same table would store the hook as its own original,
  // and the next call would recurse without end.
  if (*slot == hook) return;
  DWORD protection = 0;
  // The table may lie in read-only memory. If it cannot be made writable the slot keeps Wine's
  // function, and calls through it are neither recorded nor failed. Once it can, the original is
  // saved before the slot changes, so the hook never runs without a function to forward to.
  if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection)) {
    return;
  }
  *original = *slot;
  *slot = hook;
  // Puts the old protection back. VirtualProtect fails without a place to write the previous
  // value, so the same variable serves as both input and output.
  VirtualProtect(slot, sizeof(*slot), protection, &protection);
}

// Wine's functions behind the hooked slots.
struct Originals {
  // The types are taken from the interface tables themselves, so signature and calling convention
  // match the slots. There is one pointer per function, not per object, since objects of one kind
  // share a table.
  decltype(IDirect3D9Vtbl::GetAdapterDisplayMode) get_adapter_display_mode;
  decltype(IDirect3D9Vtbl::CheckDeviceFormatConversion)
      check_device_format_conversion;
  decltype(IDirect3D9Vtbl::GetDeviceCaps) get_device_caps;
  decltype(IDirect3D9Vtbl::CreateDevice) create_device;
  decltype(IDirect3DDevice9Vtbl::Release) release_device;
  decltype(IDirect3DDevice9Vtbl::TestCooperativeLevel) test_cooperative_level;
  decltype(IDirect3DDevice9Vtbl::Clear) clear;
  decltype(IDirect3DDevice9Vtbl::Present) present;
  decltype(IDirect3DDevice9Vtbl::CreateOffscreenPlainSurface)
      create_offscreen_plain_surface;
  decltype(IDirect3DSurface9Vtbl::LockRect) lock_rect;
  decltype(IDirect3D9Vtbl::CheckDeviceFormat) check_device_format;
  decltype(IDirect3DDevice9Vtbl::StretchRect) stretch_rect;
  decltype(IDirect3DDevice9Vtbl::CreateTexture) create_texture;
  decltype(IDirect3DDevice9Vtbl::CreatePixelShader) create_pixel_shader;
  decltype(IDirect3DDevice9Vtbl::DrawPrimitiveUP) draw_primitive_up;
};
Originals original{};

// True, counting the refusal, when the YV12 rule refuses this call.
bool RefusedForYV12(Call call, bool is_yv12) {
  State& s = state();
  // Both conditions come before the count, so yv12_refusals holds only calls that were really
  // turned down while the rule was on.
  if (!s.refuse_yv12 || !is_yv12) return false;
  ++s.yv12_refusals[call];
  return true;
}

// The tests run in order: null is caught before the call through the table, and the format is read
// only if GetDesc filled the description. A null surface or a failed GetDesc counts as not YV12.
bool IsYV12Surface(IDirect3DSurface9* surface) {
  D3DSURFACE_DESC description{};
  return surface != nullptr &&
         SUCCEEDED(surface->lpVtbl->GetDesc(surface, &description)) &&
         description.Format == kFormatYV12;
}

// A queued failure returns without touching the caller's D3DLOCKED_RECT, and Wine never sees a
// lock that would need undoing.
HRESULT STDMETHODCALLTYPE LockRect(IDirect3DSurface9* self,
                                   D3DLOCKED_RECT* locked, const RECT* rect,
                                   DWORD flags) {
  HRESULT failure;
  if (Enter(kLockRect, &failure)) return failure;
  return original.lock_rect(self, locked, rect, flags);
}

// Called once a plain surface has been created, so locks made before the first such surface go
// straight to Wine and are not recorded. From then on every surface using the same table passes
// through the hook.
void HookSurface(IDirect3DSurface9* surface) {
  Hook(&surface->lpVtbl->LockRect, &LockRect, &original.lock_rect);
}

void Forget(std::vector<void*>& devices, void* device) {
  for (auto it = devices.begin(); it != devices.end();) {
    // erase returns the element after the removed one, so the iterator moves on by itself only
    // when nothing was erased. Every match goes: [A, B, A] without A leaves [B].
    it = *it == device ? devices.erase(it) : it + 1;
  }
}

// Wine's count decides: only when it reaches zero is the address dropped from both lists.
// Otherwise a later device given the same address would be taken for a broken one. After that
// release self is compared as a value and never dereferenced.
ULONG STDMETHODCALLTYPE ReleaseDevice(IDirect3DDevice9* self) {
  const ULONG left = original.release_device(self);
  if (left == 0) {
    Forget(state().live_devices, self);
    Forget(state().broken_devices, self);
  }
  return left;
}

HRESULT STDMETHODCALLTYPE TestCooperativeLevel(IDirect3DDevice9* self) {
  HRESULT failure;
  // A queued fault comes first, then the broken list, then Wine, so a test can place a few other
  // answers ahead of the lasting one.
  if (Enter(kTestCooperativeLevel, &failure)) return failure;
  // This is the only hook that consults the broken list; Present, Clear and the others fail only
  // through their own queues.
  for (void* broken : state().broken_devices) {
    if (broken == self) return state().broken_result;
  }
  return original.test_cooperative_level(self);
}

HRESULT STDMETHODCALLTYPE Clear(IDirect3DDevice9* self, DWORD count,
                                const D3DRECT* rects, DWORD flags,
                                D3DCOLOR colour, float z, DWORD stencil) {
  HRESULT failure;
  if (Enter(kClear, &failure)) return failure;
  return original.clear(self, count, rects, flags, colour, z, stencil);
}

HRESULT STDMETHODCALLTYPE Present(IDirect3DDevice9* self, const RECT* source,
                                  const RECT* destination, HWND override,
                                  const RGNDATA* dirty) {
  HRESULT failure;
  if (Enter(kPresent, &failure)) return failure;
  return original.present(self, source, destination, override, dirty);
}

HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(
    IDirect3DDevice9* self, UINT width, UINT height, D3DFORMAT format,
    D3DPOOL pool, IDirect3DSurface9** surface, HANDLE* shared) {
  HRESULT failure;
  if (Enter(kCreateOffscreenPlainSurface, &failure)) {
    // The out pointer is cleared on both failing paths, so a host that ignores the result does not
    // find an old pointer there and use or release it.
    if (surface != nullptr) *surface = nullptr;
    return failure;
  }
  // Tested after Enter, so a call that used up a queued fault is not also counted as a YV12
  // refusal.
  if (RefusedForYV12(kCreateOffscreenPlainSurface, format == kFormatYV12)) {
    if (surface != nullptr) *surface = nullptr;
    return D3DERR_INVALIDCALL;
  }
  const HRESULT result = original.create_offscreen_plain_surface(
      self, width, height, format, pool, surface, shared);
  // The surface is the way to the table holding LockRect, so hooking has to wait for a real one.
  // Repeating it for later surfaces finds the slot already done.
  if (SUCCEEDED(result) && surface != nullptr && *surface != nullptr) {
    HookSurface(*surface);
  }
  return result;
}

// Only a surface made before the YV12 rule was switched on can be YV12.
HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DDevice9* self,
                                      IDirect3DSurface9* source,
                                      const RECT* source_rect,
                                      IDirect3DSurface9* destination,
                                      const RECT* destination_rect,
                                      D3DTEXTUREFILTERTYPE filter) {
  HRESULT failure;
  if (Enter(kStretchRect, &failure)) return failure;
  // The rule is tested before the surface, which spares each stretch a GetDesc call while the rule
  // is off.
  if (RefusedForYV12(kStretchRect, state().refuse_yv12 &&
                                       IsYV12Surface(source))) {
    return D3DERR_INVALIDCALL;
  }
  return original.stretch_rect(self, source, source_rect, destination,
                               destination_rect, filter);
}

HRESULT STDMETHODCALLTYPE CreateTexture(IDirect3DDevice9* self, UINT width,
                                        UINT height, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DTexture9** texture,
                                        HANDLE* shared) {
  HRESULT failure;
  if (Enter(kCreateTexture, &failure)) {
    if (texture != nullptr) *texture = nullptr;
    return failure;
  }
  // As with plain surfaces, creating a YV12 resource answers D3DERR_INVALIDCALL, while the two
  // format questions on IDirect3D9 answer D3DERR_NOTAVAILABLE.
  if (RefusedForYV12(kCreateTexture, format == kFormatYV12)) {
    if (texture != nullptr) *texture = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return original.create_texture(self, width, height, levels, usage, format,
                                 pool, texture, shared);
}

HRESULT STDMETHODCALLTYPE CreatePixelShader(IDirect3DDevice9* self,
                                            const DWORD* function,
                                            IDirect3DPixelShader9** shader) {
  HRESULT failure;
  if (Enter(kCreatePixelShader, &failure)) {
    if (shader != nullptr) *shader = nullptr;
    return failure;
  }
  return original.create_pixel_shader(self, function, shader);
}

HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(IDirect3DDevice9* self,
                                          D3DPRIMITIVETYPE type, UINT count,
                                          const void* vertices, UINT stride) {
  HRESULT failure;
  if (Enter(kDrawPrimitiveUP, &failure)) return failure;
  return original.draw_primitive_up(self, type, count, vertices, stride);
}

// Needs a live device, since the table is reached through it. It runs after each successful
// CreateDevice, and slots that already hold their hook are skipped. A hook added here needs its
// field in Originals and, if it calls Enter, its entry in Call and kCallNames.
void HookDevice(IDirect3DDevice9* device) {
  IDirect3DDevice9Vtbl* table = device->lpVtbl;
  Hook(&table->Release, &ReleaseDevice, &original.release_device);
  Hook(&table->TestCooperativeLevel, &TestCooperativeLevel,
       &original.test_cooperative_level);
  Hook(&table->Clear, &Clear, &original.clear);
  Hook(&table->Present, &Present, &original.present);
  Hook(&table->CreateOffscreenPlainSurface, &CreateOffscreenPlainSurface,
       &original.create_offscreen_plain_surface);
  Hook(&table->StretchRect, &StretchRect, &original.stretch_rect);
  Hook(&table->CreateTexture, &CreateTexture, &original.create_texture);
  Hook(&table->CreatePixelShader, &CreatePixelShader,
       &original.create_pixel_shader);
  Hook(&table->DrawPrimitiveUP, &DrawPrimitiveUP, &original.draw_primitive_up);
}

HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(IDirect3D9* self,
                                                UINT adapter,
                                                D3DDISPLAYMODE* mode) {
  HRESULT failure;
  if (Enter(kGetAdapterDisplayMode, &failure)) return failure;
  return original.get_adapter_display_mode(self, adapter, mode);
}

HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(IDirect3D9* self,
                                                      UINT adapter,
                                                      D3DDEVTYPE type,
                                                      D3DFORMAT source,
                                                      D3DFORMAT target) {
  HRESULT failure;
  if (Enter(kCheckDeviceFormatConversion, &failure)) return failure;
  // YV12 on either side is enough: YV12 to X8R8G8B8 is refused, X8R8G8B8 to A8R8G8B8 goes on to
  // Wine.
  if (RefusedForYV12(kCheckDeviceFormatConversion,
                     source == kFormatYV12 || target == kFormatYV12)) {
    return D3DERR_NOTAVAILABLE;
  }
  return original.check_device_format_conversion(self, adapter, type, source,
                                                 target);
}

HRESULT STDMETHODCALLTYPE CheckDeviceFormat(IDirect3D9* self, UINT adapter,
                                            D3DDEVTYPE type,
                                            D3DFORMAT adapter_format,
                                            DWORD usage,
                                            D3DRESOURCETYPE resource_type,
                                            D3DFORMAT check_format) {
  HRESULT failure;
  if (Enter(kCheckDeviceFormat, &failure)) return failure;
  // Only the format being asked about matters here, not the adapter's.
  if (RefusedForYV12(kCheckDeviceFormat, check_format == kFormatYV12)) {
    return D3DERR_NOTAVAILABLE;
  }
  return original.check_device_format(self, adapter, type, adapter_format,
                                      usage, resource_type, check_format);
}

HRESULT STDMETHODCALLTYPE GetDeviceCaps(IDirect3D9* self, UINT adapter,
                                        D3DDEVTYPE type, D3DCAPS9* caps) {
  HRESULT failure;
  if (Enter(kGetDeviceCaps, &failure)) return failure;
  return original.get_device_caps(self, adapter, type, caps);
}

HRESULT STDMETHODCALLTYPE CreateDevice(IDirect3D9* self, UINT adapter,
                                       D3DDEVTYPE type, HWND focus_window,
                                       DWORD behavior,
                                       D3DPRESENT_PARAMETERS* parameters,
                                       IDirect3DDevice9** device) {
  HRESULT failure;
  bool fail = Enter(kCreateDevice, &failure);
  // Direct3D takes the window from either place, so a device counts as windowless only when both
  // are null.
  const bool windowless =
      focus_window == nullptr &&
      (parameters == nullptr || parameters->hDeviceWindow == nullptr);
  // Each later check runs only if no earlier one failed, so the queued fault's result wins and a
  // large-buffer refusal is not used up on a call that fails anyway.
  if (!fail && state().refuse_windowless && windowless) {
    fail = true;
    failure = D3DERR_NOTAVAILABLE;
  }
  State& s = state();
  // One side over its limit is enough, and the limit itself is allowed: with 1920 by 1080 and two
  // refusals, 2560 by 1080 is refused and leaves one, while 1920 by 1080 passes. The size is the
  // one the host asked for, so a zero, meaning the window's size, is compared as zero.
  if (!fail && s.large_refusals > 0 && parameters != nullptr &&
      (static_cast<int>(parameters->BackBufferWidth) > s.large_width ||
       static_cast<int>(parameters->BackBufferHeight) > s.large_height)) {
    fail = true;
    failure = s.large_result;
    --s.large_refusals;
  }
  if (fail) {
    if (device != nullptr) *device = nullptr;
    return failure;
  }
  const HRESULT result = original.create_device(
      self, adapter, type, focus_window, behavior, parameters, device);
  if (SUCCEEDED(result) && device != nullptr && *device != nullptr) {
    state().live_devices.push_back(*device);
    // Read after Wine's call because Direct3D writes the size it chose into the parameters when a
    // windowed host asked for zero.
    state().last_back_buffer_width =
        static_cast<int>(parameters->BackBufferWidth);
    state().last_back_buffer_height =
        static_cast<int>(parameters->BackBufferHeight);
    // Done before the host gets the device back, so its first call on it is already recorded.
    HookDevice(*device);
  }
  return result;
}

// The CreateDevice slot starts the chain: its hook hooks each new device, whose
// CreateOffscreenPlainSurface hook in turn reaches the surfaces.
void HookDirect3D(IDirect3D9* d3d) {
  IDirect3D9Vtbl* table = d3d->lpVtbl;
  Hook(&table->GetAdapterDisplayMode, &GetAdapterDisplayMode,
       &original.get_adapter_display_mode);
  Hook(&table->CheckDeviceFormatConversion, &CheckDeviceFormatConversion,
       &original.check_device_format_conversion);
  Hook(&table->CheckDeviceFormat, &CheckDeviceFormat,
       &original.check_device_format);
  Hook(&table->GetDeviceCaps, &GetDeviceCaps, &original.get_device_caps);
  Hook(&table->CreateDevice, &CreateDevice, &original.create_device);
}

using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);

// Wine's d3d9.dll from the system folder: loaded by its path, it is another
// module than this one, which Wine loaded by name from the host's folder.
Direct3DCreate9Fn RealDirect3DCreate9() {
  // Runs once, on the first use. A null result is kept too, so a failed load is not tried again.
  static Direct3DCreate9Fn real = [] {
    wchar_t path[MAX_PATH + 16];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // The length leaves out the terminator when the path fits and is the size needed when it does
    // not. At most 259 characters remain, and the ten added with the terminator make 269 of the
    // 276 in the buffer.
    if (length == 0 || length >= MAX_PATH) return Direct3DCreate9Fn{};
    std::wcscpy(path + length, L"\\d3d9.dll");
    HMODULE module = LoadLibraryW(path);
    HMODULE self = nullptr;
    // Finds the module that contains this very function. The reference count is left alone, so
    // there is nothing to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&RealDirect3DCreate9), &self);
    // If the loader hands back this same module, its Direct3DCreate9 is the one below, which would
    // then call itself forever.
    if (module == nullptr || module == self) return Direct3DCreate9Fn{};
    return reinterpret_cast<Direct3DCreate9Fn>(reinterpret_cast<void*>(
        GetProcAddress(module, "Direct3DCreate9")));
  }();
  return real;
}

// One line on stderr, where the harness keeps a host's log.
void Say(const char* text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // A process without a console or redirected output may have no such handle; the text is then
  // dropped.
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(error, text, static_cast<DWORD>(std::strlen(text)), &written,
            nullptr);
}

// Whether the environment asks for the YV12 rule: set, and neither empty
// nor "0".
bool RefuseYV12FromEnvironment() {
  char value[8] = {};
  const DWORD length = GetEnvironmentVariableA(kRefuseYV12Variable, value,
                                               sizeof value);
  // The length is zero for an unset or empty variable, and the size needed when the value does not
  // fit, so the first two tests also make sure value holds a whole string before it is compared.
  // "1" gives true, "0" gives false.
  return length > 0 && length < sizeof value && std::strcmp(value, "0") != 0;
}

// Every call made, with the YV12 refusals among them.
void SayCallsMade() {
  const State& s = state();
  std::string line = "d3d9 stand-in: calls made:";
  // Also serves as a flag: it stays a single space until the first call is written, which the test
  // for "none" below relies on.
  const char* separator = " ";
  for (int call = 0; call < kCallCount; ++call) {
    if (s.times[call].empty()) continue;
    line += separator;
    line += kCallNames[call];
    line += " " + std::to_string(s.times[call].size());
    if (s.yv12_refusals[call] > 0) {
      line += " (" + std::to_string(s.yv12_refusals[call]) +
              " refused for YV12)";
    }
    separator = ", ";
  }
  if (*separator == ' ') line += " none";
  Say((line + "\n").c_str());
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Runs while the library loads, so the rule holds before the host can make its first call.
  // Wine's d3d9.dll is not loaded here, because LoadLibraryW must not be called from DllMain.
  if (reason == DLL_PROCESS_ATTACH && RefuseYV12FromEnvironment()) {
    state().refuse_yv12 = true;
    state().refuse_yv12_from_environment = true;
    Say("d3d9 stand-in: YV12 refused as DXVK does"
        " (VUROZIZI3R_D3D9_REFUSE_YV12)\n");
  }
  // Depends on how the rule was first set, not on whether it is still on. A host that only used
  // the exported functions gets no such line.
  if (reason == DLL_PROCESS_DETACH && state().refuse_yv12_from_environment) {
    SayCallsMade();
  }
  return TRUE;
}

__declspec(dllexport) IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version) {
  HRESULT failure;
  // The function returns a pointer, so the queued HRESULT is lost and any queued fault shows as
  // null.
  if (Enter(kDirect3DCreate9, &failure)) return nullptr;
  Direct3DCreate9Fn real = RealDirect3DCreate9();
  if (real == nullptr) return nullptr;
  IDirect3D9* d3d = real(sdk_version);
  // Hooks go in before the host sees the object, so its first question about formats already meets
  // the rule.
  if (d3d != nullptr) HookDirect3D(d3d);
  return d3d;
}

// Appends to what is queued, so several calls build a sequence. Zero times empties that call's
// queue; a negative count or an unknown name changes nothing. The result is not checked: even a
// success code is returned in place of the call to Wine.
__declspec(dllexport) void FaultProxyFailNext(const char* call, HRESULT result,
                                              int times) {
  const int index = CallByName(call);
  if (index < 0 || times < 0) return;
  if (times == 0) {
    state().faults[index].clear();
    return;
  }
  state().faults[index].push_back(QueuedFault{result, times});
}

// Replaces the earlier list and result. TestCooperativeLevel then gives this result for each
// listed device until its last release; calling this again with no device alive empties the list.
__declspec(dllexport) void FaultProxyBreakDevices(HRESULT result) {
  state().broken_result = result;
  state().broken_devices = state().live_devices;
}

__declspec(dllexport) void FaultProxyRefuseWindowless(int refuse) {
  state().refuse_windowless = refuse != 0;
}

// Returns the number of times recorded, not the number copied, so a capacity of zero just asks for
// the count. With five recorded, first 3 and capacity 10, times 3 and 4 land in times_ms[0] and
// times_ms[1] and the result is 5. A negative first copies nothing.
__declspec(dllexport) int FaultProxyCallTimes(const char* call, int first,
                                              double* times_ms, int capacity) {
  const int index = CallByName(call);
  if (index < 0) return 0;
  const std::vector<double>& times = state().times[index];
  const int count = static_cast<int>(times.size());
  for (int i = 0; i < capacity && first >= 0 && first + i < count; ++i) {
    times_ms[i] = times[static_cast<std::size_t>(first + i)];
  }
  return count;
}

__declspec(dllexport) void FaultProxyLastBackBuffer(int* width, int* height) {
  if (width != nullptr) *width = state().last_back_buffer_width;
  if (height != nullptr) *height = state().last_back_buffer_height;
}

// Replaces the earlier limit as a whole. A count of zero or less ends the refusals, whatever the
// sizes are.
__declspec(dllexport) void FaultProxyRefuseLargeBackBuffers(int width,
                                                             int height,
                                                             HRESULT result,
                                                             int times) {
  State& s = state();
  s.large_width = width;
  s.large_height = height;
  s.large_result = result;
  s.large_refusals = times > 0 ? times : 0;
}

// Takes effect from the next call. Refusals counted so far are kept, and YV12 surfaces that
// already exist stay usable except as the source of StretchRect.
__declspec(dllexport) void FaultProxyRefuseYV12(int refuse) {
  state().refuse_yv12 = refuse != 0;
}

__declspec(dllexport) int FaultProxyRefusesYV12() {
  return state().refuse_yv12 ? 1 : 0;
}

// The total since loading, across every period the rule was on. An unknown name gives zero, as
// does a call that has no YV12 check, such as Present.
__declspec(dllexport) int FaultProxyYV12Refusals(const char* call) {
  const int index = CallByName(call);
  return index < 0 ? 0 : state().yv12_refusals[index];
}

}  // extern "C"
