// The control functions of the tests' own d3d9.dll, which hands every call to
// Wine's d3d9 and fails the calls it is told to. A host finds them with
// GetProcAddress(GetModuleHandleA("d3d9.dll"), name); FaultProxy below does
// that and answers false from loaded() when the real d3d9.dll is in use.
//
// Call names: "Direct3DCreate9", "GetAdapterDisplayMode",
// "CheckDeviceFormatConversion", "GetDeviceCaps", "CreateDevice",
// "TestCooperativeLevel", "Clear", "Present", "CreateOffscreenPlainSurface",
// "LockRect", "CheckDeviceFormat", "StretchRect", "CreateTexture",
// "CreatePixelShader", "DrawPrimitiveUP". Times are milliseconds of the
// performance counter, the clock of the hosts' NowMs.
//
// The YV12 rule answers as DXVK does: CheckDeviceFormatConversion from or
// to YV12 and CheckDeviceFormat of YV12 answer D3DERR_NOTAVAILABLE,
// CreateOffscreenPlainSurface and CreateTexture of YV12 D3DERR_INVALIDCALL
// with a null object, StretchRect from a YV12 surface (one made before the
// rule was on) D3DERR_INVALIDCALL. VUROZIZI3R_D3D9_REFUSE_YV12=1 in the
// environment switches it on when the DLL loads, for hosts that know
// nothing of the proxy; the DLL then writes a line to stderr at once, and
// the calls it saw when the process ends.
#ifndef VUROZIZI3R_TESTS_WINE_D3D9_PROXY_FAULT_PROXY_H_
#define VUROZIZI3R_TESTS_WINE_D3D9_PROXY_FAULT_PROXY_H_

#include <windows.h>

extern "C" {
// The next `times` calls of `call` answer `result` without reaching Wine
// (a failing creation hands back a null object). Adds to what is queued;
// `times` 0 drops what is queued for `call`.
typedef void (*FaultProxyFailNextFn)(const char* call, HRESULT result,
                                     int times);
// Every device alive now answers TestCooperativeLevel with `result` for the
// rest of its life, as a broken device does; devices made later are sound.
typedef void (*FaultProxyBreakDevicesFn)(HRESULT result);
// While `refuse` is non-zero, CreateDevice with neither a focus window nor a
// device window answers D3DERR_NOTAVAILABLE, as platforms that need a
// window do.
typedef void (*FaultProxyRefuseWindowlessFn)(int refuse);
// How many calls of `call` were made so far; copies the times of calls
// first, first + 1, ... into times_ms, at most `capacity` of them.
typedef int (*FaultProxyCallTimesFn)(const char* call, int first,
                                     double* times_ms, int capacity);
// The back buffer size of the last device that CreateDevice made.
typedef void (*FaultProxyLastBackBufferFn)(int* width, int* height);
// The next `times` CreateDevice calls for a back buffer wider than `width`
// or taller than `height` answer `result`, as a driver short of video
// memory does; smaller ones are made. `times` 0 ends it.
typedef void (*FaultProxyRefuseLargeBackBuffersFn)(int width, int height,
                                                   HRESULT result, int times);
// While `refuse` is non-zero, the YV12 rule above holds.
typedef void (*FaultProxyRefuseYV12Fn)(int refuse);
// 1 while the YV12 rule holds, else 0.
typedef int (*FaultProxyRefusesYV12Fn)();
// How many calls of `call` the YV12 rule refused so far.
typedef int (*FaultProxyYV12RefusalsFn)(const char* call);
}

class FaultProxy {
 public:
  FaultProxy() {
    HMODULE module = GetModuleHandleA("d3d9.dll");
    if (module == nullptr) return;
    fail_next_ = Find<FaultProxyFailNextFn>(module, "FaultProxyFailNext");
    break_devices_ =
        Find<FaultProxyBreakDevicesFn>(module, "FaultProxyBreakDevices");
    refuse_windowless_ = Find<FaultProxyRefuseWindowlessFn>(
        module, "FaultProxyRefuseWindowless");
    call_times_ = Find<FaultProxyCallTimesFn>(module, "FaultProxyCallTimes");
    last_back_buffer_ =
        Find<FaultProxyLastBackBufferFn>(module, "FaultProxyLastBackBuffer");
    refuse_large_back_buffers_ = Find<FaultProxyRefuseLargeBackBuffersFn>(
        module, "FaultProxyRefuseLargeBackBuffers");
    refuse_yv12_ = Find<FaultProxyRefuseYV12Fn>(module, "FaultProxyRefuseYV12");
    refuses_yv12_ =
        Find<FaultProxyRefusesYV12Fn>(module, "FaultProxyRefusesYV12");
    yv12_refusals_ =
        Find<FaultProxyYV12RefusalsFn>(module, "FaultProxyYV12Refusals");
  }

  bool loaded() const {
    return fail_next_ && break_devices_ && refuse_windowless_ && call_times_ &&
           last_back_buffer_ && refuse_large_back_buffers_ && refuse_yv12_ &&
           refuses_yv12_ && yv12_refusals_;
  }
  void FailNext(const char* call, HRESULT result, int times = 1) const {
    fail_next_(call, result, times);
  }
  void BreakDevices(HRESULT result) const { break_devices_(result); }
  void RefuseWindowless(bool refuse) const { refuse_windowless_(refuse); }
  int Calls(const char* call) const {
    return call_times_(call, 0, nullptr, 0);
  }
  // The time of call number `index` (from 0), or -1 when there is none.
  double CallTime(const char* call, int index) const {
    double time = -1;
    call_times_(call, index, &time, 1);
    return time;
  }
  void LastBackBuffer(int* width, int* height) const {
    last_back_buffer_(width, height);
  }
  void RefuseLargeBackBuffers(int width, int height, HRESULT result,
                              int times) const {
    refuse_large_back_buffers_(width, height, result, times);
  }
  void RefuseYV12(bool refuse) const { refuse_yv12_(refuse); }
  bool RefusesYV12() const { return refuses_yv12_() != 0; }
  int YV12Refusals(const char* call) const { return yv12_refusals_(call); }

 private:
  template <typename Fn>
  static Fn Find(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(module, name)));
  }

  FaultProxyFailNextFn fail_next_ = nullptr;
  FaultProxyBreakDevicesFn break_devices_ = nullptr;
  FaultProxyRefuseWindowlessFn refuse_windowless_ = nullptr;
  FaultProxyCallTimesFn call_times_ = nullptr;
  FaultProxyLastBackBufferFn last_back_buffer_ = nullptr;
  FaultProxyRefuseLargeBackBuffersFn refuse_large_back_buffers_ = nullptr;
  FaultProxyRefuseYV12Fn refuse_yv12_ = nullptr;
  FaultProxyRefusesYV12Fn refuses_yv12_ = nullptr;
  FaultProxyYV12RefusalsFn yv12_refusals_ = nullptr;
};

#endif  // VUROZIZI3R_TESTS_WINE_D3D9_PROXY_FAULT_PROXY_H_
