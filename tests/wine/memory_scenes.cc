// What a gallery leaves behind once it is gone: `count` tile windows with a
// view each (through the C++ interface, the C interface, or the same
// Direct3D 9 calls made here without the library), each drawing a few
// 1280 x 720 frames, then every view and window destroyed; three rounds (or
// more) in one process. Memory is read at the start, after each round's views
// are made and after they are destroyed, and printed as notes (MiB) and as
// figures (KiB, the committed bytes and the Windows side):
//
//  - committed: GetProcessMemoryInfo's PagefileUsage, which Wine fills with
//    the process's resident anonymous memory and swap (RssAnon + VmSwap);
//  - anon_heap, anon_unnamed, anon_file: the Anonymous pages in this
//    process's /proc/<pid>/smaps of the C library's main heap ([heap]), of
//    unnamed mappings (its other malloc arenas, Mesa's and Wine's own
//    regions) and of mapped files (pages copied on write);
//  - shmem: RssShmem (X shared-memory images, memfd);
//  - wine_private: what VirtualQuery reports committed and private, the
//    memory the Windows side allocated (Wine's heaps, VirtualAlloc), resident
//    or not.
//
// Each round's pictures are checked on the screen, so every view really had
// a device and drew. The C interface's views draw with the path
// VUROZIZI3R_TEST_DRAW_PATH asks for (c_draw_path.h); the runner plays their
// scene once per path. The control scenes are the yardstick: the memory that
// stays after the library's views are gone is the library's only as far as it
// exceeds what stays after the control's.
#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_draw_path.h"
#include "host_support.h"
#include "scene.h"
#include "vurozizi3r/vurozizi3r.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using quillon::av::VideoFrame;
using namespace wine_host;

constexpr int kTileWidth = 200;
constexpr int kTileHeight = 150;
constexpr int kColumns = 6;
constexpr int kSlots = 36;
constexpr int kGalleryWidth = kColumns * kTileWidth;
constexpr int kGalleryHeight = (kSlots / kColumns) * kTileHeight;
constexpr int kPictureWidth = 1280;
constexpr int kPictureHeight = 720;
constexpr int kFramesPerView = 3;
// Rounds of a scene: 3, or VUROZIZI3R_MEMORY_ROUNDS (2 to 20), which the
// runner sets from its --rounds.
int Rounds() {
  const char* given = std::getenv("VUROZIZI3R_MEMORY_ROUNDS");
  const int rounds = given != nullptr ? std::atoi(given) : 3;
  return rounds < 2 ? 3 : rounds > 20 ? 20 : rounds;
}

// The C interface's frames come with padded rows, so that each view packs
// them into its own buffer.
constexpr int kRowPadding = 64;
constexpr D3DFORMAT kYV12 = static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'V', '1', '2'));

const Yuv kPalette[] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta, kWhite};
constexpr int kPaletteSize = sizeof(kPalette) / sizeof(kPalette[0]);

Yuv TileColour(int i) { return kPalette[i % kPaletteSize]; }

RECT Slot(int slot) {
  const int x = (slot % kColumns) * kTileWidth;
  const int y = (slot / kColumns) * kTileHeight;
  return RECT{x, y, x + kTileWidth, y + kTileHeight};
}

// --- Memory -------------------------------------------------------------

struct Reading {
  double committed = 0;  // MiB, as all of these
  double working_set = 0;
  double anon_heap = 0;
  double anon_unnamed = 0;
  double anon_file = 0;
  double shmem = 0;
  double wine_private = 0;
};

constexpr double kMiB = 1024.0 * 1024.0;

// A file of /proc read whole (its size reads as 0, so until end of file).
std::string ReadProcFile(const char* path) {
  std::string text;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return text;
  char buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) break;
    text.append(buffer, got);
  }
  std::fclose(file);
  return text;
}

// The kB value of a "Name:   123 kB" line starting at `line`, in MiB.
double KilobytesField(const char* line, const char* name) {
  const std::size_t length = std::strlen(name);
  if (std::strncmp(line, name, length) != 0) return -1;
  return std::strtod(line + length, nullptr) / 1024.0;
}

// This process's folder in /proc, as a Windows path; empty when it is not
// found. Wine's server opens files for its clients, so /proc/self would be
// the server's: the process is the one whose command line holds this one's
// arguments (Wine shows the Windows command line there, NUL-separated).
const std::string& OwnProcFolder() {
  static const std::string folder = [] {
    std::string own;
    for (int i = 1; i < __argc; ++i) own += std::string(__argv[i]) + '\0';
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) return std::string();
    std::string match;
    do {
      const std::string name = found.cFileName;
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string candidate = "Z:\\proc\\" + name + "\\";
      const std::string line = ReadProcFile((candidate + "cmdline").c_str());
      const std::size_t first = line.find('\0');
      if (first != std::string::npos && line.size() >= first + 1 + own.size() &&
          line.compare(first + 1, own.size(), own) == 0) {
        match = candidate;
      }
    } while (match.empty() && FindNextFileA(search, &found));
    FindClose(search);
    return match;
  }();
  return folder;
}

// Sums each mapping's Anonymous pages by the kind of mapping, and reads
// RssShmem from the status file.
void ReadSmaps(Reading& reading) {
  if (OwnProcFolder().empty()) return;
  const std::string smaps = ReadProcFile((OwnProcFolder() + "smaps").c_str());
  enum class Kind { kHeap, kUnnamed, kFile } kind = Kind::kUnnamed;
  std::size_t start = 0;
  while (start < smaps.size()) {
    std::size_t end = smaps.find('\n', start);
    if (end == std::string::npos) end = smaps.size();
    const std::string line = smaps.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    // A mapping's header: "from-to perms offset dev inode   [name]"; its
    // fields follow as "Name:  value kB".
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos &&
        dash < space && line.find(':') > space) {
      std::size_t field = space;
      for (int i = 0; i < 4 && field != std::string::npos; ++i) {
        field = line.find_first_not_of(' ', field);
        field = line.find(' ', field);
      }
      const std::size_t name_at =
          field == std::string::npos ? std::string::npos
                                     : line.find_first_not_of(' ', field);
      if (name_at == std::string::npos) {
        kind = Kind::kUnnamed;
      } else if (line.compare(name_at, 6, "[heap]") == 0) {
        kind = Kind::kHeap;
      } else if (line[name_at] == '[') {
        kind = Kind::kUnnamed;  // [stack], [anon:...]
      } else {
        kind = Kind::kFile;
      }
      continue;
    }
    const double anonymous = KilobytesField(line.c_str(), "Anonymous:");
    if (anonymous < 0) continue;
    switch (kind) {
      case Kind::kHeap: reading.anon_heap += anonymous; break;
      case Kind::kUnnamed: reading.anon_unnamed += anonymous; break;
      case Kind::kFile: reading.anon_file += anonymous; break;
    }
  }
  const std::string status = ReadProcFile((OwnProcFolder() + "status").c_str());
  const std::size_t shmem = status.find("RssShmem:");
  if (shmem != std::string::npos) {
    reading.shmem = KilobytesField(status.c_str() + shmem, "RssShmem:");
  }
}

double WinePrivateCommitted() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  auto* address = static_cast<std::uint8_t*>(system.lpMinimumApplicationAddress);
  auto* const last = static_cast<std::uint8_t*>(system.lpMaximumApplicationAddress);
  std::uint64_t bytes = 0;
  MEMORY_BASIC_INFORMATION region{};
  while (address < last &&
         VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      bytes += region.RegionSize;
    }
    address = static_cast<std::uint8_t*>(region.BaseAddress) + region.RegionSize;
  }
  return static_cast<double>(bytes) / kMiB;
}

Reading Read() {
  Reading reading;
  const MemoryUse use = MeasureMemory();
  reading.committed = static_cast<double>(use.committed) / kMiB;
  reading.working_set = static_cast<double>(use.working_set) / kMiB;
  ReadSmaps(reading);
  reading.wine_private = WinePrivateCommitted();
  return reading;
}

void Report(Scene& s, const std::string& step, const Reading& r) {
  const struct {
    const char* name;
    double value;
  } fields[] = {{"committed", r.committed},       {"working_set", r.working_set},
                {"anon_heap", r.anon_heap},       {"anon_unnamed", r.anon_unnamed},
                {"anon_file", r.anon_file},       {"shmem", r.shmem},
                {"wine_private", r.wine_private}};
  std::string line = step + ":";
  for (const auto& field : fields) {
    char text[64];
    std::snprintf(text, sizeof text, " %s %.1f", field.name, field.value);
    line += text;
  }
  s.Note(line + " MiB");
  // In KiB, for the runner's judgement.
  s.Figure((step + "_committed_kib").c_str(), r.committed * 1024);
  s.Figure((step + "_wine_private_kib").c_str(), r.wine_private * 1024);
}

// --- What draws into a tile ----------------------------------------------

// One tile's drawing, made for its window and given frames of its picture.
class Tile {
 public:
  virtual ~Tile() = default;
  virtual void Frame(const std::vector<std::uint8_t>& picture) = 0;
  // A pass that shows the last picture, as after a repaint.
  virtual void Refresh() = 0;
  // The C interface's view, or null.
  virtual vz_view* c_view() { return nullptr; }
  // What a tile of `colour` shows as.
  virtual Rgb Shown(Yuv colour) { return ShownAs(colour); }
};

VideoFrame FrameOf(const std::vector<std::uint8_t>& picture) {
  VideoFrame frame{};
  frame.identifier = "participant";
  frame.source_type = 1;
  frame.width = kPictureWidth;
  frame.height = kPictureHeight;
  frame.data_size = static_cast<std::uint32_t>(picture.size());
  frame.data = picture.data();
  return frame;
}

class LibraryTile final : public Tile {
 public:
  explicit LibraryTile(HWND window) : view_(AVAPI_CreateInstance()) {
    view_->AttachWindow(window);
    view_->SetBackgroundColor(kBackground);
    const quillon::av::SubviewLayout full = Full(RenderMode::Fill, 1);
    view_->SetSubview("participant", 1, &full, false);
  }
  ~LibraryTile() override { view_->Destroy(); }
  void Frame(const std::vector<std::uint8_t>& picture) override {
    const VideoFrame frame = FrameOf(picture);
    view_->DrawFrame(&frame);
  }
  void Refresh() override { view_->RemoveSubview("nobody", 0, true); }

 private:
  AVVideoRootView* view_;
};

class CInterfaceTile final : public Tile {
 public:
  CInterfaceTile(Scene& s, HWND window) {
    if (vz_create(&view_) != VZ_OK) return;
    ApplyDrawPath(s, view_);
    vz_attach_window(view_, window);
    vz_set_background_color(view_, kBackground);
    const vz_layout full{VZ_RENDER_FILL, 1, 0, 0, 0, 0, 1};
    vz_set_subview(view_, "participant", 11, 1, &full, 0);
  }
  ~CInterfaceTile() override { vz_destroy(view_); }
  // The picture as planes with padded rows.
  void Frame(const std::vector<std::uint8_t>& picture) override {
    constexpr int kLumaStride = kPictureWidth + kRowPadding;
    constexpr int kChromaStride = kPictureWidth / 2 + kRowPadding;
    constexpr int kChromaHeight = kPictureHeight / 2;
    strided_.resize(static_cast<std::size_t>(kLumaStride) * kPictureHeight +
                    2 * static_cast<std::size_t>(kChromaStride) * kChromaHeight);
    std::uint8_t* y = strided_.data();
    std::uint8_t* u = y + static_cast<std::size_t>(kLumaStride) * kPictureHeight;
    std::uint8_t* v = u + static_cast<std::size_t>(kChromaStride) * kChromaHeight;
    const std::uint8_t* from = picture.data();
    for (int r = 0; r < kPictureHeight; ++r, from += kPictureWidth) {
      std::memcpy(y + r * kLumaStride, from, kPictureWidth);
    }
    for (std::uint8_t* plane : {u, v}) {
      for (int r = 0; r < kChromaHeight; ++r, from += kPictureWidth / 2) {
        std::memcpy(plane + r * kChromaStride, from, kPictureWidth / 2);
      }
    }
    vz_frame frame{};
    frame.format = VZ_FORMAT_I420;
    frame.width = kPictureWidth;
    frame.height = kPictureHeight;
    frame.rotation = VZ_ROTATE_0;
    frame.planes[0] = y;
    frame.planes[1] = u;
    frame.planes[2] = v;
    frame.strides[0] = kLumaStride;
    frame.strides[1] = kChromaStride;
    frame.strides[2] = kChromaStride;
    vz_draw_frame(view_, "participant", 11, 1, &frame);
  }
  void Refresh() override { vz_refresh(view_); }
  vz_view* c_view() override { return view_; }
  Rgb Shown(Yuv colour) override {
    return ShownThroughCInterface(colour, kPictureWidth, kPictureHeight);
  }

 private:
  vz_view* view_ = nullptr;
  std::vector<std::uint8_t> strided_;
};

// The library's Direct3D 9 calls for one full-view sub-view, written out:
// its own Direct3D object and device (the library's presentation
// parameters, a back buffer covering the virtual screen), one YV12 surface
// of the picture's size, filled from a kept copy of the frame, stretched
// over the client area and presented; everything released with the tile.
class ControlTile final : public Tile {
 public:
  explicit ControlTile(HWND window) : window_(window) {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d_ == nullptr) return;
    D3DDISPLAYMODE mode{};
    d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    d3d_->CheckDeviceFormatConversion(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                      kYV12, mode.Format);
    D3DCAPS9 caps{};
    d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    D3DPRESENT_PARAMETERS parameters{};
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
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
  }
  ~ControlTile() override {
    if (surface_ != nullptr) surface_->Release();
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
  }

  void Frame(const std::vector<std::uint8_t>& picture) override {
    if (device_ == nullptr) return;
    kept_ = picture;
    if (surface_ == nullptr &&
        FAILED(device_->CreateOffscreenPlainSurface(
            kPictureWidth, kPictureHeight, kYV12, D3DPOOL_DEFAULT, &surface_,
            nullptr))) {
      surface_ = nullptr;
      return;
    }
    Upload();
    Refresh();
  }

  void Refresh() override {
    if (device_ == nullptr || surface_ == nullptr) return;
    if (FAILED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f,
                              0)) ||
        FAILED(device_->BeginScene())) {
      return;
    }
    RECT client{};
    GetClientRect(window_, &client);
    IDirect3DSurface9* back_buffer = nullptr;
    if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO,
                                         &back_buffer))) {
      device_->StretchRect(surface_, nullptr, back_buffer, &client,
                           D3DTEXF_LINEAR);
      back_buffer->Release();
    }
    device_->EndScene();
    device_->Present(&client, nullptr, nullptr, nullptr);
  }

 private:
  // I420 into YV12: luma rows, then V, then U, at the surface's pitch.
  void Upload() {
    D3DLOCKED_RECT locked;
    if (FAILED(surface_->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT))) return;
    const std::uint8_t* source = kept_.data();
    auto* bits = static_cast<std::uint8_t*>(locked.pBits);
    const int pitch = locked.Pitch;
    for (int r = 0; r < kPictureHeight; ++r) {
      std::memcpy(bits + r * pitch, source + r * kPictureWidth, kPictureWidth);
    }
    const int cw = kPictureWidth / 2;
    const int ch = kPictureHeight / 2;
    const std::uint8_t* u = source + kPictureWidth * kPictureHeight;
    const std::uint8_t* v = u + cw * ch;
    std::uint8_t* v_out = bits + pitch * kPictureHeight;
    std::uint8_t* u_out = v_out + (pitch / 2) * ch;
    for (int r = 0; r < ch; ++r) {
      std::memcpy(v_out + r * (pitch / 2), v + r * cw, cw);
      std::memcpy(u_out + r * (pitch / 2), u + r * cw, cw);
    }
    surface_->UnlockRect();
  }

  HWND window_;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DSurface9* surface_ = nullptr;
  std::vector<std::uint8_t> kept_;  // as the library keeps the frame
};

enum class Drawer { kLibrary, kCInterface, kControl };

Tile* NewTile(Scene& s, Drawer drawer, HWND window) {
  switch (drawer) {
    case Drawer::kLibrary: return new LibraryTile(window);
    case Drawer::kCInterface: return new CInterfaceTile(s, window);
    case Drawer::kControl: return new ControlTile(window);
  }
  return nullptr;
}

// --- The scenes ------------------------------------------------------------

// One round: `count` tiles made one after another, each given its first
// frame; then every tile its further frames, 40 ms apart (so that each is
// composed); the screen checked; memory read; everything destroyed; memory
// read again.
void PlayRound(Scene& s, Drawer drawer, int count, int round) {
  POINT origin{0, 0};
  ClientToScreen(s.window(), &origin);
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int i = 0; i < kPaletteSize; ++i) {
    pictures.push_back(SolidPicture(kPictureWidth, kPictureHeight, kPalette[i]));
  }
  std::vector<HWND> windows;
  std::vector<Tile*> tiles;
  for (int i = 0; i < count; ++i) {
    const RECT r = Slot(i % kSlots);
    HWND window = OpenTileWindow(nullptr, origin.x + r.left, origin.y + r.top,
                                 kTileWidth, kTileHeight);
    if (window == nullptr) {
      s.Fail("could not open tile window " + std::to_string(i));
      break;
    }
    PumpMessages();
    windows.push_back(window);
    tiles.push_back(NewTile(s, drawer, window));
    tiles.back()->Frame(pictures[i % kPaletteSize]);
    PumpMessages();
  }
  for (int f = 1; f < kFramesPerView; ++f) {
    PumpFor(40);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      tiles[i]->Frame(pictures[i % kPaletteSize]);
    }
  }
  PumpFor(100);
  for (Tile* tile : tiles) tile->Refresh();
  if (drawer == Drawer::kCInterface) {
    std::vector<vz_view*> views;
    for (Tile* tile : tiles) views.push_back(tile->c_view());
    CheckDrawPaths(s, views.data(), views.size(), "round " + std::to_string(round));
  }
  for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
    const RECT r = Slot(i % kSlots);
    s.Expect((r.left + r.right) / 2, (r.top + r.bottom) / 2, tiles[i]->Shown(TileColour(i)),
             "round " + std::to_string(round) + "/tile " + std::to_string(i));
  }
  s.Checkpoint(("round-" + std::to_string(round)).c_str());
  Report(s, "round" + std::to_string(round) + "_made", Read());
  for (Tile* tile : tiles) delete tile;
  for (HWND window : windows) DestroyWindow(window);
  PumpFor(500);
  Report(s, "round" + std::to_string(round) + "_destroyed", Read());
}

void PlayRounds(Scene& s, Drawer drawer, int count) {
  POINT origin{0, 0};
  ClientToScreen(s.window(), &origin);
  if (origin.x + kGalleryWidth > GetSystemMetrics(SM_CXSCREEN) ||
      origin.y + kGalleryHeight > GetSystemMetrics(SM_CYSCREEN)) {
    s.Fail("the screen cannot hold the gallery");
    return;
  }
  PumpFor(200);
  if (OwnProcFolder().empty()) s.Note("this process's /proc folder was not found");
  Report(s, "start", Read());
  const int rounds = Rounds();
  for (int round = 1; round <= rounds; ++round) {
    PlayRound(s, drawer, count, round);
  }
}

template <Drawer drawer, int count>
void Play(Scene& s) {
  PlayRounds(s, drawer, count);
}

const SceneEntry kScenes[] = {
    {"memory-library-12", Play<Drawer::kLibrary, 12>, kGalleryWidth, kGalleryHeight},
    {"memory-c-12", Play<Drawer::kCInterface, 12>, kGalleryWidth, kGalleryHeight},
    {"memory-control-12", Play<Drawer::kControl, 12>, kGalleryWidth, kGalleryHeight},
    {"memory-library-32", Play<Drawer::kLibrary, 32>, kGalleryWidth, kGalleryHeight},
    {"memory-c-32", Play<Drawer::kCInterface, 32>, kGalleryWidth, kGalleryHeight},
    {"memory-control-32", Play<Drawer::kControl, 32>, kGalleryWidth, kGalleryHeight},
};

}  // namespace

int main(int argc, char** argv) {
  return wine_host::RunSceneHost(argc, argv, kScenes,
                                 sizeof(kScenes) / sizeof(kScenes[0]));
}
