// The cost of a composition pass on the real platform: 200 refresh passes of
// 1, 4 and 9 sub-views through the library, beside a bare loop of the same
// Direct3D 9 calls made here with the same device parameters, in one run.
//
// Usage: vurozizi3r-wine-pass-bench [--rounds N]
//        vurozizi3r-wine-pass-bench --working-set library|bare [--seconds S]
// The second form plays four 640 x 480 streams at 30 frames per second, once
// through the library and once as bare Direct3D 9 calls, and prints the
// working set every 5 s, to tell the library's memory from the platform's.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"
#include "pass_timing.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using namespace wine_host;

constexpr int kPasses = 200;
constexpr int kWarmUpPasses = 20;
constexpr int kFrameWidth = kPassFrameWidth;
constexpr int kFrameHeight = kPassFrameHeight;
constexpr D3DCOLOR kBackground = kPassBackground;
constexpr D3DFORMAT kYV12 = static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'V', '1', '2'));

// The same Direct3D 9 calls, written out: one device with the library's
// parameters and one YV12 surface per sub-view.
class BarePasses {
 public:
  BarePasses(HWND window, int count)
      : window_(window), cells_(GridCells(count)) {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d_ == nullptr) return;
    D3DCAPS9 caps{};
    d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    D3DPRESENT_PARAMETERS parameters{};
    // The library's back buffer: the virtual screen.
    parameters.BackBufferWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    parameters.BackBufferHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.Flags = D3DPRESENTFLAG_VIDEO;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    const DWORD behavior = caps.DevCaps != 0
                               ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                               : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                  behavior, &parameters, &device_))) {
      device_ = nullptr;
      return;
    }
    for (int i = 0; i < count; ++i) {
      IDirect3DSurface9* surface = nullptr;
      device_->CreateOffscreenPlainSurface(kFrameWidth, kFrameHeight, kYV12,
                                           D3DPOOL_DEFAULT, &surface, nullptr);
      surfaces_.push_back(surface);
      pictures_.push_back(SolidPicture(kFrameWidth, kFrameHeight, kPassColours[i]));
      Upload(i);
    }
  }
  ~BarePasses() {
    for (IDirect3DSurface9* surface : surfaces_) {
      if (surface != nullptr) surface->Release();
    }
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
  }

  bool ok() const {
    if (device_ == nullptr) return false;
    for (IDirect3DSurface9* surface : surfaces_) {
      if (surface == nullptr) return false;
    }
    return true;
  }

  // I420 into YV12: luma rows, then V, then U, at the surface's pitch.
  void Upload(int index) {
    D3DLOCKED_RECT locked;
    if (FAILED(surfaces_[index]->LockRect(&locked, nullptr,
                                          D3DLOCK_DONOTWAIT))) {
      return;
    }
    const std::uint8_t* source = pictures_[index].data();
    auto* bits = static_cast<std::uint8_t*>(locked.pBits);
    const int pitch = locked.Pitch;
    for (int r = 0; r < kFrameHeight; ++r) {
      std::memcpy(bits + r * pitch, source + r * kFrameWidth, kFrameWidth);
    }
    const int cw = kFrameWidth / 2;
    const int ch = kFrameHeight / 2;
    const std::uint8_t* u = source + kFrameWidth * kFrameHeight;
    const std::uint8_t* v = u + cw * ch;
    std::uint8_t* v_out = bits + pitch * kFrameHeight;
    std::uint8_t* u_out = v_out + (pitch / 2) * ch;
    for (int r = 0; r < ch; ++r) {
      std::memcpy(v_out + r * (pitch / 2), v + r * cw, cw);
      std::memcpy(u_out + r * (pitch / 2), u + r * cw, cw);
    }
    surfaces_[index]->UnlockRect();
  }

  void Pass() {
    if (FAILED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f,
                              0))) {
      return;
    }
    if (FAILED(device_->BeginScene())) return;
    IDirect3DSurface9* back_buffer = nullptr;
    if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO,
                                         &back_buffer))) {
      RECT client{};
      GetClientRect(window_, &client);
      for (std::size_t i = 0; i < surfaces_.size(); ++i) {
        device_->StretchRect(surfaces_[i], nullptr, back_buffer, &cells_[i],
                             D3DTEXF_LINEAR);
      }
      back_buffer->Release();
    }
    RECT present{};
    GetClientRect(window_, &present);
    device_->EndScene();
    device_->Present(&present, nullptr, nullptr, nullptr);
  }

 private:
  HWND window_;
  std::vector<RECT> cells_;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  std::vector<IDirect3DSurface9*> surfaces_;
  std::vector<std::vector<std::uint8_t>> pictures_;
};

// Both paths share the machine at once: the library's view and the bare
// device draw into the same window in interleaved blocks of kBlock passes,
// alternating which goes first, with a pause between blocks that lets queued
// work drain; so a change in the machine's load falls on both alike.
int RunPassCost(HWND window, int rounds) {
  constexpr int kBlock = 50;
  std::printf("pass cost: %d refresh passes per series and round, %d rounds, "
              "in blocks of %d; milliseconds per pass\n", kPasses, rounds,
              kBlock);
  std::printf("%-10s %12s %12s %12s %14s\n", "sub-views", "library", "bare",
              "ratio", "block ratios");
  for (int count : {1, 4, 9}) {
    ViewPasses library(window, count);
    BarePasses bare(window, count);
    if (!bare.ok()) {
      std::printf("bare Direct3D 9 setup failed\n");
      return 1;
    }
    const InterleavedCost cost =
        TimeInterleaved(library, bare, rounds * kPasses / kBlock, kBlock, kWarmUpPasses);
    const double library_ms = cost.first_ms;
    const double bare_ms = cost.second_ms;
    const std::vector<double>& block_ratios = cost.block_ratios;
    const double passes = static_cast<double>(rounds) * kPasses;
    std::printf("%-10d %12.3f %12.3f %12.3f %8.3f..%.3f\n", count,
                library_ms / passes, bare_ms / passes, library_ms / bare_ms,
                *std::min_element(block_ratios.begin(), block_ratios.end()),
                *std::max_element(block_ratios.begin(), block_ratios.end()));
    std::printf("%-10s median block ratio %.3f\n", "", Median(block_ratios));
    std::fflush(stdout);
  }
  std::printf("ratio: library time / bare time over all blocks; goal <= "
              "1.05\n");
  return 0;
}

// Four 640 x 480 streams at 30 frames per second into a 2 x 2 grid.
template <bool kFramePath, typename Passes>
void PlayStreams(Passes& passes, double seconds) {
  const double start = NowMs();
  double next = start;
  int next_sample_s = 5;
  std::uint64_t first = 0;
  std::printf("working set KiB every 5 s from the 5th:");
  for (;;) {
    const double elapsed = NowMs() - start;
    if (elapsed >= seconds * 1000) break;
    if (elapsed >= next_sample_s * 1000.0) {
      const std::uint64_t bytes = WorkingSetBytes();
      if (first == 0) first = bytes;
      std::printf(" %llu", static_cast<unsigned long long>(bytes / 1024));
      std::fflush(stdout);
      next_sample_s += 5;
    }
    for (int i = 0; i < 4; ++i) {
      if constexpr (kFramePath) {
        passes.Frame(i);
      } else {
        passes.Upload(i);
      }
    }
    if constexpr (!kFramePath) passes.Pass();  // DrawFrame composes itself
    next += 1000.0 / 30.0;
    while (NowMs() < next) {
      PumpMessages();
      Sleep(1);
    }
  }
  const std::uint64_t last = WorkingSetBytes();
  std::printf(" %llu\ngrowth from the 5th second to the end: %lld bytes\n",
              static_cast<unsigned long long>(last / 1024),
              static_cast<long long>(last) - static_cast<long long>(first));
}

int RunWorkingSet(HWND window, const std::string& which, double seconds) {
  if (which == "library") {
    ViewPasses passes(window, 4);
    PlayStreams<true>(passes, seconds);
  } else if (which == "bare") {
    BarePasses passes(window, 4);
    if (!passes.ok()) {
      std::printf("bare Direct3D 9 setup failed\n");
      return 1;
    }
    PlayStreams<false>(passes, seconds);
  } else {
    std::fprintf(stderr, "--working-set takes library or bare\n");
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::string working_set;
  double seconds = 22;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--working-set" && i + 1 < argc) {
      working_set = argv[++i];
    } else if (argument == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--rounds N] | --working-set library|bare "
                   "[--seconds S]\n", argv[0]);
      return 2;
    }
  }
  HWND window = OpenWindow(L"vurozizi3r pass bench");
  if (window == nullptr) {
    std::printf("CreateWindowEx failed\n");
    return 1;
  }
  const int result = working_set.empty()
                         ? RunPassCost(window, rounds)
                         : RunWorkingSet(window, working_set, seconds);
  DestroyWindow(window);
  PumpMessages();
  return result;
}
