// Device management: creation with its parameters, the stuck state, lost and
// not-reset devices, and release.
#include "test_support.h"

namespace {

using namespace testing_support;

// With the window checked first and the back buffer the size of the virtual
// screen (the fake's one 1920 x 1080 monitor).
const std::vector<std::string> kCreation = {
    "IsWindow(hwnd#1)",
    "Direct3DCreate9(32) -> d3d#1",
    "GetAdapterDisplayMode(0)",
    "CheckDeviceFormatConversion(0,1,YV12,22)",
    "GetDeviceCaps(0,1)",
    "GetSystemMetrics(78)",
    "GetSystemMetrics(79)",
    "GetClientRect(hwnd#1)",
    "CreateDevice(0,1,hwnd#1,0x40,{1920,1080,0,0,0,0,1,hwnd#1,1,0,0,0x10,0,0})"
    " -> device#2",
    "Clear(0,null,0x1,0xff000000,1,0)",
};

// The calls without the clock's.
std::vector<std::string> DeviceCalls() {
  std::vector<std::string> calls;
  for (const std::string& line : fake::Calls()) {
    if (line.rfind("QueryPerformance", 0) != 0) calls.push_back(line);
  }
  return calls;
}

class DeviceTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view->AttachWindow(window));
    fake::ClearJournal();
  }
  void Refresh() { view->RemoveAllSubviews(true); }
  std::vector<std::string> Prefix(std::size_t count) {
    auto calls = DeviceCalls();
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
  EXPECT_NE(fake::CallAt("CreateDevice", 0).find(",0x20,"), std::string::npos);
  // Any bit at all, not only hardware transform and lighting, selects hardware.
  view->ReleaseResources();
  fake::SetDevCaps(0x1);
  Refresh();
  EXPECT_NE(fake::CallAt("CreateDevice", 1).find(",0x40,"), std::string::npos);
}

TEST_F(DeviceTest, ReadyDeviceCostsOneTestPerOperation) {
  Refresh();
  fake::ClearJournal();
  Refresh();
  EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 0u);
  EXPECT_EQ(fake::NthOf(fake::Calls(), 0, "the calls"), "TestCooperativeLevel()");
}

// Each failing step and what is left: the object kept or nothing; either way
// only the clock is read until the retry delay has passed.
// ReleaseResources lets the next operation try at once.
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
    EXPECT_EQ(fake::Calls(), std::vector<std::string>{"QueryPerformanceCounter()"})
        << "only the clock is read before the retry delay";
    view->ReleaseResources();
    fake::ClearJournal();
    Refresh();
    EXPECT_EQ(fake::CountOf("Present"), 1u);
  }
}

// A rebuild after a reset in which one step fails once (the screen locked, a
// mode change under way): the view tries again by itself, first 1 s after
// the failure, and shows the newest frame without ReleaseResources. After a
// refused CreateDevice the retry keeps the Direct3D object whose probes
// passed (making one costs far more than a device under Wine) and probes it
// again; after a failed probe it starts from a new object.
TEST_F(DeviceTest, OneFailedStepOfARebuildIsRetriedAfterOneSecond) {
  struct Case {
    const char* method;
    HRESULT result;
  };
  const Case cases[] = {{"CreateDevice", D3DERR_DEVICELOST},
                        {"CreateDevice", D3DERR_NOTAVAILABLE},
                        {"GetAdapterDisplayMode", E_FAIL},
                        {"CheckDeviceFormatConversion", D3DERR_NOTAVAILABLE},
                        {"GetDeviceCaps", E_FAIL}};
  const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
  view->SetSubview("cam", 1, &layout, false);
  std::uint64_t ms = 100000;
  std::uint8_t seed = 0;
  const auto frame_at = [&](std::uint64_t at) {
    fake::SetMilliseconds(at);
    const auto bytes = Picture(8, 4, ++seed);
    const VideoFrame frame = Frame("cam", 1, 8, 4, bytes);
    view->DrawFrame(&frame);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + std::string(" ") + std::to_string(c.result));
    frame_at(ms += 1000);
    frame_at(ms += 1000);  // a device that lasted is rebuilt at once
    ASSERT_NE(impl().device(), nullptr);
    fake::RestartScript();
    fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
    fake::FailCall(c.method, 1, c.result);
    const std::uint64_t failed_at = ms += 40;
    frame_at(failed_at);
    ASSERT_EQ(impl().device(), nullptr);
    ASSERT_EQ(fake::CountOf("Direct3DCreate9"), 1u) << "rebuilt at once";
    fake::ClearJournal();
    for (int i = 0; i < 29; ++i) frame_at(ms += 33);  // 957 ms of frames
    view->RemoveSubview("nobody", 0, true);
    EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 0u) << "no retry before 1 s";
    EXPECT_EQ(fake::CountOf("Present"), 0u);
    fake::ClearJournal();
    frame_at(failed_at + 1000);
    const auto calls = fake::Calls();
    ASSERT_GE(calls.size(), 10u);
    EXPECT_EQ(calls[0], "QueryPerformanceCounter()");
    EXPECT_EQ(calls[1], "IsWindow(hwnd#1)");
    const bool kept = std::string(c.method) == "CreateDevice";
    EXPECT_EQ(fake::CountOf("Direct3DCreate9"), kept ? 0u : 1u);
    EXPECT_EQ(calls[2].rfind("GetAdapterDisplayMode(0)", 0), kept ? 0u : std::string::npos);
    EXPECT_EQ(calls[kept ? 8 : 9].rfind("CreateDevice(", 0), 0u);
    EXPECT_EQ(fake::CountOf("Present"), 1u) << "the retrying frame is drawn";
    EXPECT_EQ(fake::LiveCount(), 4u) << "one object, device, surface, back buffer";
    EXPECT_TRUE(ShowsNewestFrame(Entry(0)));
    ms = failed_at + 1000;
  }
}

// While creation keeps failing the wait is 1 s, then 2 s for 20 s, then
// doubles up to 30 s; an attached window lets the next operation try at
// once; ReleaseResources starts over.
TEST_F(DeviceTest, RetriesBackOffAndAttachWindowTriesAtOnce) {
  const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
  view->SetSubview("cam", 1, &layout, false);
  const auto bytes = Picture(8, 4, 5);
  const VideoFrame frame = Frame("cam", 1, 8, 4, bytes);
  fake::SetMilliseconds(99000);
  view->DrawFrame(&frame);
  fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);  // the rebuild fails
  fake::FailAlways("CreateDevice", D3DERR_NOTAVAILABLE);
  std::vector<std::uint64_t> attempts;
  for (std::uint64_t ms = 100000; ms <= 200000; ms += 100) {
    fake::SetMilliseconds(ms);
    fake::ClearJournal();
    view->RemoveSubview("nobody", 0, true);
    if (fake::CountOf("CreateDevice") != 0) attempts.push_back(ms);
  }
  std::vector<std::uint64_t> waits;
  for (std::size_t i = 1; i < attempts.size(); ++i) waits.push_back(attempts[i] - attempts[i - 1]);
  EXPECT_EQ(fake::NthOf(attempts, 0, "the attempts"), 100000u) << "the rebuild itself";
  std::vector<std::uint64_t> expected{1000};
  expected.insert(expected.end(), 10, 2000);
  expected.insert(expected.end(), {4000, 8000, 16000, 30000});
  EXPECT_EQ(waits, expected);

  fake::ClearJournal();
  ASSERT_TRUE(view->AttachWindow(window));
  view->RemoveSubview("nobody", 0, true);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 1u) << "at once after AttachWindow";
  view->RemoveSubview("nobody", 0, true);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 1u) << "then waiting again";

  view->ReleaseResources();
  fake::RestartScript();
  fake::FailCall("CreateDevice", 1, D3DERR_NOTAVAILABLE);
  fake::SetMilliseconds(300000);
  view->RemoveSubview("nobody", 0, true);
  fake::SetMilliseconds(300999);
  view->RemoveSubview("nobody", 0, true);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 1u);
  fake::SetMilliseconds(301000);
  view->RemoveSubview("nobody", 0, true);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 2u) << "1 s again after ReleaseResources";
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  EXPECT_TRUE(ShowsNewestFrame(Entry(0))) << "the kept frame is back";
}

// No Direct3D object is made for a null or destroyed window (Wine would make
// a device that never shows anything); AttachWindow lets the next operation
// try at once, and the first pass shows every picture kept before it.
TEST_F(DeviceTest, NoDeviceWithoutALiveWindowAndAttachWindowTriesAtOnce) {
  fake::SetCreateDeviceWithoutWindow(true);
  const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
  view->SetSubview("cam", 1, &layout, false);
  HWND closed = fake::NewWindow(200, 100);
  ASSERT_TRUE(view->AttachWindow(closed));
  fake::CloseWindow(closed);
  const auto bytes = Picture(8, 4, 3);
  const VideoFrame frame = Frame("cam", 1, 8, 4, bytes);
  fake::ClearJournal();
  view->DrawFrame(&frame);
  EXPECT_EQ(DeviceCalls(), std::vector<std::string>{"IsWindow(hwnd#2)"});
  ASSERT_FALSE(view->AttachWindow(nullptr));
  fake::ClearJournal();
  view->RemoveSubview("nobody", 0, true);
  view->DrawFrame(&frame);
  EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 0u) << "a null window: nothing at all";
  EXPECT_EQ(impl().d3d(), nullptr);
  EXPECT_EQ(impl().stats().frames_taken, 2u) << "the frames are kept";
  ASSERT_TRUE(view->AttachWindow(window));
  fake::ClearJournal();
  view->RemoveSubview("nobody", 0, true);
  ASSERT_GE(fake::CountOf("CreateDevice"), 1u);
  EXPECT_EQ(fake::CallAt("CreateDevice", 0).rfind("CreateDevice(0,1,hwnd#1,", 0), 0u)
      << "at once, for the attached window";
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
  EXPECT_TRUE(ShowsNewestFrame(Entry(0))) << "the picture kept before the window";
}

// Where the renderer can never work (no YV12 conversion), a stuck view costs
// one clock read per frame and a four-call probe per retry.
TEST_F(DeviceTest, APlatformThatCanNeverDrawCostsAClockReadPerFrame) {
  fake::SetConvertibleFormats({});
  const SubviewLayout layout = Layout(0, 0, 320, 240, 1);
  view->SetSubview("cam", 1, &layout, false);
  const auto bytes = Picture(640, 480);
  const VideoFrame frame = Frame("cam", 1, 640, 480, bytes);
  fake::ClearJournal();
  for (int i = 0; i < 1000; ++i) {  // 30 fps for 33 s
    fake::SetMilliseconds(100000 + i * 100 / 3);
    view->DrawFrame(&frame);
  }
  // Tries at 0 s, then 1, 3, 5, ... 21, 25 and 33 s.
  EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 14u);
  EXPECT_EQ(fake::CountOf("CheckDeviceFormatConversion"), 14u);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 0u);
  // A clock read per frame, and one more per failed try (its wait is timed
  // from the failure).
  EXPECT_EQ(fake::CountOf("QueryPerformanceCounter"), 1000u + 14u);
  EXPECT_EQ(fake::Calls().size(), 1014u + 14u * 4u + 1u) << "and the counter frequency once";
  EXPECT_EQ(impl().stats().frames_taken, 1000u) << "every frame is kept";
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
// a broken device answers forever), are rebuilt at once when they had
// lasted; the next pass brings every picture back from the kept frames.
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
    fake::SetMilliseconds(11000);
    fake::ClearJournal();
    const auto refresh = [&] { view->RemoveSubview("nobody", 0, true); };
    refresh();
    EXPECT_EQ(DeviceCalls(),
              (std::vector<std::string>{
                  "TestCooperativeLevel()", "IsWindow(hwnd#1)",
                  "Direct3DCreate9(32) -> d3d#5", "GetAdapterDisplayMode(0)",
                  "CheckDeviceFormatConversion(0,1,YV12,22)", "GetDeviceCaps(0,1)",
                  "GetSystemMetrics(78)", "GetSystemMetrics(79)",
                  "GetClientRect(hwnd#1)",
                  "CreateDevice(0,1,hwnd#1,0x40,{1920,1080,0,0,0,0,1,hwnd#1,1,0,0,"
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
  EXPECT_EQ(fake::CallAt("GetClientRect", 0), "GetClientRect(hwnd#2)");
  EXPECT_EQ(fake::CallAt("Present", 0), "Present({0,0,320,200},null,null,null)");
  view->ReleaseResources();
  Refresh();
  EXPECT_NE(fake::CallAt("CreateDevice", 0).find("CreateDevice(0,1,hwnd#2,"),
            std::string::npos);
}

}  // namespace

namespace {

using namespace testing_support;

// A try that takes long (under Wine one takes up to a second): the next
// waits its delay from the failure, not from the start of the try, and at
// least ten times what the try took.
TEST_F(ViewTest, TheRetryWaitIsTimedFromTheFailure) {
  ASSERT_TRUE(view->AttachWindow(window));
  fake::FailAlways("CreateDevice", D3DERR_NOTAVAILABLE);
  fake::AdvanceCounterOnCall("CreateDevice", 500 * 1000);  // 500 ms a try
  fake::SetMilliseconds(10000);
  view->RemoveAllSubviews(true);  // fails at 10500
  std::vector<std::uint64_t> tries;
  for (std::uint64_t ms = 10600; ms <= 22000; ms += 100) {
    ms = std::max(ms, quillon::av::NowMilliseconds());  // time a try took
    fake::SetMilliseconds(ms);
    const std::size_t before = fake::CountOf("CreateDevice");
    view->RemoveAllSubviews(true);
    if (fake::CountOf("CreateDevice") != before) tries.push_back(ms);
  }
  EXPECT_EQ(tries, (std::vector<std::uint64_t>{11500, 17000}))
      << "1 s after 10500, then 5 s (ten times the 500 ms try) after 12000";
}

}  // namespace
