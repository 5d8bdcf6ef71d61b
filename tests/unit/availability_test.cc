// AVAPI_CheckD3DOK: failures retried, success remembered, nothing kept.
#include "test_support.h"

namespace {

// The remembered success is process-wide, so the whole story is one test.
TEST(AvailabilityTest, FailuresAreRetriedSuccessIsRememberedNothingOutlivesACall) {
  fake::Reset();
  fake::FailAlways("Direct3DCreate9");
  EXPECT_FALSE(AVAPI_CheckD3DOK());
  EXPECT_FALSE(AVAPI_CheckD3DOK());
  // Two calls to the create function show that a failure is not remembered: the second check asks
  // again.
  EXPECT_EQ(fake::CountOf("Direct3DCreate9"), 2u);

  fake::RestartScript();
  fake::FailCall("GetAdapterDisplayMode", 1);
  EXPECT_FALSE(AVAPI_CheckD3DOK());
  EXPECT_EQ(fake::LiveCount(), 0u);

  fake::SetDisplayFormat(D3DFMT_R5G6B5);  // not convertible from YV12 here
  EXPECT_FALSE(AVAPI_CheckD3DOK());
  // Index -1 picks the latest call; 23 is the numeric value of D3DFMT_R5G6B5, as 22 below is of
  // D3DFMT_X8R8G8B8.
  EXPECT_EQ(fake::CallAt("CheckDeviceFormatConversion", -1),
            "CheckDeviceFormatConversion(0,1,YV12,23)");
  EXPECT_EQ(fake::LiveCount(), 0u);

  fake::SetDisplayFormat(D3DFMT_X8R8G8B8);
  fake::ClearJournal();
  EXPECT_TRUE(AVAPI_CheckD3DOK());
  // The object is number 3 because the two failed checks above each created and released one;
  // neither RestartScript nor ClearJournal restarts the numbering.
  EXPECT_EQ(fake::Journal(),
            (std::vector<std::string>{"Direct3DCreate9(32) -> d3d#3",
                                      "GetAdapterDisplayMode(0)",
                                      "CheckDeviceFormatConversion(0,1,YV12,22)",
                                      "Release(d3d#3)"}));

  // Both earlier causes of failure are back, so true can only come from the remembered success.
  fake::SetDisplayFormat(D3DFMT_R5G6B5);
  fake::FailAlways("Direct3DCreate9");
  fake::ClearJournal();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(AVAPI_CheckD3DOK());
  EXPECT_TRUE(fake::Journal().empty());
  EXPECT_EQ(fake::LiveCount(), 0u);
}

}  // namespace
