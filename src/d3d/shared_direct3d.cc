#include "d3d/shared_direct3d.h"

#include <mutex>

namespace quillon {
namespace av {
namespace {

struct Shared {
  std::mutex mutex;
  IDirect3D9* object = nullptr;  // not counted: the holders' references are
  unsigned holders = 0;
};

// Never destroyed: a host's own static objects may give back their views
// after this library's statics are gone.
Shared& TheShared() {
  static Shared* shared = new Shared();
  return *shared;
}

}  // namespace

bool AcquireDirect3D(ComRef<IDirect3D9>& d3d) {
  Shared& shared = TheShared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (shared.holders != 0) {
    shared.object->AddRef();
    d3d = ComRef<IDirect3D9>::Adopt(shared.object);
    ++shared.holders;
    return true;
  }
  d3d = ComRef<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  if (!d3d) return false;
  shared.object = d3d.Get();
  shared.holders = 1;
  return true;
}

void ReleaseDirect3D(ComRef<IDirect3D9>& d3d) {
  if (!d3d) return;
  {
    Shared& shared = TheShared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (d3d.Get() == shared.object && --shared.holders == 0) {
      shared.object = nullptr;
    }
  }
  d3d.Reset();
}

}  // namespace av
}  // namespace quillon
