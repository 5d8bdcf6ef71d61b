// Device management: creation with its parameters, the stuck state, lost and
// not-reset devices, and release.
#include "test_support.h"

namespace {

using namespace testing_support;

const std::vector<std::string> kCreation = {
    "Direct3DCreate9(32) -> d3d#1",
    "GetAdapterDisplayMode(0)",
    "CheckDeviceFormatConversion(0,1,YV12,22)",
    "GetDeviceCaps(0,1)",
    "CreateDevice(0,1,hwnd#1,0x40,{4096,4096,0,0,0,0,1,hwnd#1,1,0,0,0x10,0,0})"
    " -> device#2",
    "Clear(0,null,0x1,0xff000000,1,0)",
};

class DeviceTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view->AttachWindow(window));
    fake::ClearJournal();
  }
  void Refresh() { view->RemoveAllSubviews(true); }
  std::vector<std::string> Prefix(std::size_t count) {
    auto calls = fake::Calls();
    calls.resize(std::min(count, calls.size()));
    return calls;
  }
};

TEST_F(DeviceTest, FirstDrawMakesObjectAndDeviceWithTheTabledParameters) {
  view->SetBackgroundColor(0x80112233);
  Refresh();
  auto expected = kCreation;
  expected.back() = "Clear(0,null,0x1,0x80112233,1,0)";
  expected.push_back("TestCooperativeLevel()");
  EXPECT_EQ(Prefix(expected.size()), expected);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  EXPECT_EQ(fake::ReferencesOf(impl().d3d()), 1u);
  EXPECT_EQ(fake::ReferencesOf(impl().device()), 1u);
}

TEST_F(DeviceTest, NoCapabilityBitsSelectSoftwareVertexProcessing) {
  fake::SetDevCaps(0);
  Refresh();
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_NE(fake::CallsOf("CreateDevice")[0].find(",0x20,"), std::string::npos);
  // Any bit at all, not only hardware transform and lighting, selects hardware.
  view->ReleaseResources();
  fake::SetDevCaps(0x1);
  Refresh();
  EXPECT_NE(fake::CallsOf("CreateDevice")[1].find(",0x40,"), std::string::npos);
}

TEST_F(DeviceTest, ReadyDeviceCostsOneTestPerOperation) {
  Refresh();
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 0u);
  EXPECT_EQ(fake::Calls().front(), "TestCooperativeLevel()");
}

// Each failing step and what is left: the object kept (stuck, no retry until
// ReleaseResources) or nothing (retried by the next operation).
TEST_F(DeviceTest, FailingCreationStepsLeaveTheTabledState) {
  struct Case {
    const char* method;
    bool object_kept;
  };
  const Case cases[] = {{"Direct3DCreate9", false},
                        {"GetAdapterDisplayMode", true},
                        {"CheckDeviceFormatConversion", true},
                        {"GetDeviceCaps", true},
                        {"CreateDevice", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    view->ReleaseResources();
    fake::RestartScript();
    fake::FailCall(c.method, 1);
    Refresh();
    EXPECT_EQ(fake::CountOf("Present"), 0u);
    EXPECT_EQ(impl().device(), nullptr);
    EXPECT_EQ(impl().d3d() != nullptr, c.object_kept);
    fake::ClearJournal();
    Refresh();
    if (c.object_kept) {
      EXPECT_TRUE(fake::Calls().empty()) << "stuck: nothing is retried";
    } else {
      EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 1u);
      EXPECT_EQ(fake::CountOf("Present"), 1u);
    }
    // ReleaseResources lets the next operation try again.
    view->ReleaseResources();
    fake::ClearJournal();
    Refresh();
    EXPECT_EQ(fake::CountOf("Present"), 1u);
  }
}

TEST_F(DeviceTest, WithoutAWindowTheViewIsStuckUntilReleaseResources) {
  ASSERT_FALSE(view->AttachWindow(nullptr));
  Refresh();
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_NE(fake::CallsOf("CreateDevice")[0].find("CreateDevice(0,1,null,"),
            std::string::npos);
  EXPECT_NE(fake::CallsOf("CreateDevice")[0].find(",null,1,0,"), std::string::npos)
      << "no device window either";
  ASSERT_TRUE(view->AttachWindow(window));
  fake::ClearJournal();
  Refresh();
  EXPECT_TRUE(fake::Calls().empty());
  view->ReleaseResources();
  Refresh();
  EXPECT_EQ(fake::CountOf("Present"), 1u);
}

TEST_F(DeviceTest, LostDeviceDrawsNothingKeepsEverythingAndIsTestedAgain) {
  Refresh();
  IDirect3DDevice9* device = impl().device();
  fake::QueueCooperativeLevel(D3DERR_DEVICELOST);
  fake::QueueCooperativeLevel(D3DERR_DEVICELOST);
  fake::ClearJournal();
  Refresh();
  Refresh();
  EXPECT_EQ(fake::Journal(), (std::vector<std::string>{"TestCooperativeLevel()",
                                                       "TestCooperativeLevel()"}));
  EXPECT_EQ(impl().device(), device);
  Refresh();
  EXPECT_EQ(fake::CountOf("Present"), 1u);
}

// A device that must be reset, and one with an internal driver error (which
// a broken device answers forever), are rebuilt at once; the next pass
// brings every picture back from the kept frames.
TEST_F(DeviceTest, NotResetOrDriverErrorDeviceIsRebuiltNeverResetAndDrawsNothing) {
  for (HRESULT answer : {D3DERR_DEVICENOTRESET, D3DERR_DRIVERINTERNALERROR}) {
    SCOPED_TRACE(answer);
    DestroyView();
    fake::Reset();
    window = fake::NewWindow(640, 480);
    view = AVAPI_CreateInstance();
    ASSERT_TRUE(view->AttachWindow(window));
    const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
    view->SetSubview("cam", 1, &layout, false);
    const auto bytes = Picture(8, 4, 9);
    const VideoFrame frame = Frame("cam", 1, 8, 4, bytes);
    fake::SetMilliseconds(10000);
    view->DrawFrame(&frame);
    fake::QueueCooperativeLevel(answer);
    fake::ClearJournal();
    const auto refresh = [&] { view->RemoveSubview("nobody", 0, true); };
    refresh();
    EXPECT_EQ(fake::Calls(),
              (std::vector<std::string>{
                  "TestCooperativeLevel()", "Direct3DCreate9(32) -> d3d#5",
                  "GetAdapterDisplayMode(0)",
                  "CheckDeviceFormatConversion(0,1,YV12,22)", "GetDeviceCaps(0,1)",
                  "CreateDevice(0,1,hwnd#1,0x40,{4096,4096,0,0,0,0,1,hwnd#1,1,0,0,"
                  "0x10,0,0}) -> device#6",
                  "Clear(0,null,0x1,0xff000000,1,0)"}));
    EXPECT_EQ(fake::LiveCount(), 2u) << "old object, device and surface are gone";
    fake::ClearJournal();
    refresh();
    EXPECT_EQ(fake::CountOf("Present"), 1u);
    EXPECT_EQ(fake::CallsOf("StretchRect").size(), 1u);
    EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
  }
}

TEST_F(DeviceTest, FirstClearFailureIsIgnored) {
  fake::FailCall("Clear", 1);
  Refresh();
  EXPECT_EQ(fake::CountOf("Present"), 1u);
}

TEST_F(DeviceTest, ReleaseResourcesTwiceReleasesOnce) {
  Refresh();
  view->ReleaseResources();
  EXPECT_EQ(fake::LiveCount(), 0u);
  fake::ClearJournal();
  view->ReleaseResources();
  EXPECT_TRUE(fake::Journal().empty());
}

TEST_F(DeviceTest, AttachingAnotherWindowKeepsTheDeviceButMeasuresTheNewOne) {
  Refresh();
  HWND other = fake::NewWindow(320, 200);
  ASSERT_TRUE(view->AttachWindow(other));
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("CreateDevice"), 0u);
  EXPECT_EQ(fake::CallsOf("GetClientRect")[0], "GetClientRect(hwnd#2)");
  EXPECT_EQ(fake::CallsOf("Present")[0], "Present({0,0,320,200},null,null,null)");
  view->ReleaseResources();
  Refresh();
  EXPECT_NE(fake::CallsOf("CreateDevice")[0].find("CreateDevice(0,1,hwnd#2,"),
            std::string::npos);
}

}  // namespace
