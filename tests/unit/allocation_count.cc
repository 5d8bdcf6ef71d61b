// The steady state of the frame path allocates nothing: counted with a
// replaced global operator new. Under AddressSanitizer, which owns operator
// new itself, the count is not taken.
#include <cstdlib>
#include <new>

#include "test_support.h"

namespace {

bool counting = false;
long allocations = 0;

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#endif

namespace {

using namespace testing_support;

TEST(AllocationTest, HundredFramesOfOneSizeAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are counted in the build without sanitizers";
#endif
  fake::Reset();
  quillon::av::ForgetCounterFrequencyForTesting();
  HWND window = fake::NewWindow(1280, 720);
  AVVideoRootView* view = AVAPI_CreateInstance();
  view->AttachWindow(window);
  const SubviewLayout layout = Layout(0, 0, 640, 360, 1, RenderMode::Fit);
  view->SetSubview("cam", 3, &layout, false);
  const auto bytes = Picture(320, 240);
  const VideoFrame frame = Frame("cam", 3, 320, 240, bytes, 1);
  std::uint64_t ms = 1000;
  fake::SetMilliseconds(ms);
  view->DrawFrame(&frame);  // makes the device, the surface and the buffer

  fake::SetQuiet(true);
  counting = true;
  for (int i = 0; i < 100; ++i) {
    fake::SetMilliseconds(ms += 20);  // a pass every other frame
    view->DrawFrame(&frame);
  }
  counting = false;
  fake::SetQuiet(false);
  EXPECT_EQ(allocations, 0);

  fake::ClearJournal();
  view->DrawFrame(&frame);
  EXPECT_EQ(fake::CountOf("LockRect"), 1u) << "the frames really went through";
  view->Destroy();
}

}  // namespace
