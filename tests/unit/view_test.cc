// The view object: factory, window, colour, kind, and a life with no drawing.
#include "test_support.h"

namespace {

using namespace testing_support;

using ViewLifecycleTest = ViewTest;

TEST_F(ViewLifecycleTest, FactoryNamesGiveDistinctViewsDestroyedInAnyOrder) {
  AVVideoRootView* second = AVVideoRootView::CreateInstance();
  AVVideoRootView* third = AVAPI_CreateInstance();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, view);
  EXPECT_NE(second, third);
  view->Destroy();
  third->Destroy();
  second->Destroy();
  // Keeps TearDown from destroying the first view a second time.
  view = nullptr;
  // One function under two names.
  EXPECT_EQ(reinterpret_cast<void*>(&AVAPI_CreateInstance),
            reinterpret_cast<void*>(&AVVideoRootView::CreateInstance));
}

TEST_F(ViewLifecycleTest, ANewViewHasTheDefaults) {
  EXPECT_EQ(impl().d3d(), nullptr);
  EXPECT_EQ(impl().device(), nullptr);
  EXPECT_EQ(impl().window(), nullptr);
  EXPECT_EQ(impl().background_color(), 0xFF000000u);
  EXPECT_EQ(impl().last_compose_ms(), 0u);
  EXPECT_EQ(view->GetSubviewCount(), 0);
  EXPECT_EQ(view->GetViewKind(), 1);
}

TEST_F(ViewLifecycleTest, AViewThatNeverDrawsMakesNoPlatformCall) {
  const SubviewLayout layout = Layout(0, 0, 10, 10);
  view->SetSubview("a", 0, &layout, false);
  view->SetBackgroundColor(0x00000000);
  // The colour is stored as given: an alpha of zero is not raised to the opaque default.
  EXPECT_EQ(impl().background_color(), 0x00000000u);
  view->RemoveSubview("a", 0, false);
  view->ReleaseResources();
  // No window was attached and "a" is already removed, so the frames below have nowhere to be
  // drawn, whatever their format or size.
  std::vector<std::uint8_t> bytes(16);
  VideoFrame frame = Frame("a", 0, 4, 2, bytes);
  frame.color_format = 1;
  view->DrawFrame(&frame);
  view->DrawFrame(nullptr);
  frame.color_format = 0;
  frame.data_size = 0;
  view->DrawFrame(&frame);
  // Destroyed here and not in TearDown, so that the journal check covers the destruction too.
  DestroyView();
  EXPECT_TRUE(fake::Journal().empty());
}

TEST_F(ViewLifecycleTest, AttachWindowStoresOnlyLiveHandles) {
  EXPECT_TRUE(view->AttachWindow(window));
  EXPECT_EQ(impl().window(), window);
  EXPECT_TRUE(view->AttachWindow(window));  // the same handle again

  // A device made for the window survives a failed attach.
  view->RemoveAllSubviews(true);
  IDirect3DDevice9* device = impl().device();
  ASSERT_NE(device, nullptr);
  // A refused handle clears the stored window instead of leaving the previous one in place, but
  // the device stays.
  EXPECT_FALSE(view->AttachWindow(nullptr));
  EXPECT_EQ(impl().window(), nullptr);
  EXPECT_EQ(impl().device(), device);

  // This handle was live once, so a check for null alone would accept it.
  HWND closed = fake::NewWindow(10, 10);
  fake::CloseWindow(closed);
  EXPECT_FALSE(view->AttachWindow(closed));
  EXPECT_EQ(impl().window(), nullptr) << "not the stale handle";
  EXPECT_EQ(view->GetViewKind(), 1);
}

// The states tried are a new view, one that has drawn with a device, and one whose resources were
// released.
TEST_F(ViewLifecycleTest, GetViewKindIsOneInEveryState) {
  EXPECT_EQ(view->GetViewKind(), 1);
  view->AttachWindow(window);
  view->RemoveAllSubviews(true);
  EXPECT_EQ(view->GetViewKind(), 1);
  view->ReleaseResources();
  EXPECT_EQ(view->GetViewKind(), 1);
}

}  // namespace
