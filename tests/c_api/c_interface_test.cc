// The C interface against the fake platform: result codes, packing of
// strided I420 and NV12, keys with zero bytes, listing into the caller's
// buffer, refresh.
#include <functional>
#include <set>
#include <vector>

#include "c_api/nv12_deinterleave.h"
#include "c_test_support.h"
#include "model/rotation.h"
#include "pixels/cpu_features.h"

namespace {

using namespace c_testing;

// Calls pass the length 3 beside this pointer, so the terminating zero is not part of the key.
constexpr char kCam[] = "cam";

// A view with the sub-view "cam", 1 and no device yet; every case runs on a
// fresh one. `journal_quiet` cases must leave the platform untouched.
struct ResultCase {
  const char* name;
  // Runs on the prepared view and its live window. Just the returned code is judged, so a case
  // that needs several calls returns the result of the one under test.
  std::function<vz_result(vz_view*, HWND)> call;
  vz_result expected;
  // False makes the loop demand an empty journal after the call. True demands nothing: it allows
  // platform calls but does not prove that one happened.
  bool touches_platform;
};

// Starts from a valid 64 x 48 frame and lets the case spoil it, so the code that comes back is due
// to that one change. The planes belong to `made`, which lives until the draw has returned. The
// key and its length are separate so that a case can pass a real pointer with length 0.
vz_result Draw(vz_view* view, const std::function<void(vz_frame&)>& change,
               const char* key = kCam, std::uint32_t key_length = 3) {
  StridedFrame made = MakeI420(64, 48, 8);
  change(made.frame);
  return vz_draw_frame(view, key, key_length, 1, &made.frame);
}

// The same for NV12, where planes[0] is luma and planes[1] holds the interleaved U and V bytes.
vz_result DrawNv12(vz_view* view, const std::function<void(vz_frame&)>& change) {
  StridedFrame made = MakeNv12(64, 48, 8);
  change(made.frame);
  return vz_draw_frame(view, kCam, 3, 1, &made.frame);
}

// For cases whose frame must stay valid because the error lies in the view, the key or the window,
// or because the draw should succeed.
void Unchanged(vz_frame&) {}

TEST(CInterfaceResults, EveryCodeOfEveryOperation) {
  // The [&] lambdas below refer to this object, and the loop hands it to vz_set_subview as well;
  // it outlives both.
  const vz_layout layout = CLayout(0, 0, 320, 240);
  const ResultCase cases[] = {
      {"create into null", [](vz_view*, HWND) { return vz_create(nullptr); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"attach to null view",
       [](vz_view*, HWND w) { return vz_attach_window(nullptr, w); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"attach null window",
       [](vz_view* v, HWND) { return vz_attach_window(v, nullptr); },
       VZ_ERROR_NO_WINDOW, true},
      {"attach closed window",
       [](vz_view* v, HWND w) {
         // The loop has already attached this window while it was alive, so the case attaches a
         // handle that has gone dead since.
         fake::CloseWindow(w);
         return vz_attach_window(v, w);
       },
       VZ_ERROR_NO_WINDOW, true},
      {"attach live window",
       [](vz_view* v, HWND w) { return vz_attach_window(v, w); }, VZ_OK, true},
      {"release, null view",
       [](vz_view*, HWND) { return vz_release_resources(nullptr); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"background, null view",
       [](vz_view*, HWND) { return vz_set_background_color(nullptr, 1); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"background", [](vz_view* v, HWND) { return vz_set_background_color(v, 1); },
       VZ_OK, false},
      {"set, null layout",
       [](vz_view* v, HWND) { return vz_set_subview(v, "a", 1, 0, nullptr, 1); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"set, null key with a length",
       [&](vz_view* v, HWND) { return vz_set_subview(v, nullptr, 3, 0, &layout, 1); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"set, empty key (no pass)",
       [&](vz_view* v, HWND) { return vz_set_subview(v, "a", 0, 0, &layout, 1); },
       VZ_ERROR_EMPTY_KEY, false},
      {"set, null key of length 0",
       [&](vz_view* v, HWND) { return vz_set_subview(v, nullptr, 0, 0, &layout, 1); },
       VZ_ERROR_EMPTY_KEY, false},
      {"set without refresh",
       [&](vz_view* v, HWND) { return vz_set_subview(v, "a", 1, 0, &layout, 0); },
       VZ_OK, false},
      {"set with refresh",
       [&](vz_view* v, HWND) { return vz_set_subview(v, "a", 1, 0, &layout, 1); },
       VZ_OK, true},
      {"set with refresh, no window",
       [&](vz_view* v, HWND) {
         // Undoes the loop's attach. The VZ_ERROR_NO_WINDOW this returns is ignored; the case is
         // about the refresh that follows, which has no window to make a device for.
         vz_attach_window(v, nullptr);
         return vz_set_subview(v, "a", 1, 0, &layout, 1);
       },
       VZ_ERROR_NO_DEVICE, true},
      {"set with refresh, device creation fails",
       [&](vz_view* v, HWND) {
         // The view has no device yet, so the refresh has to create one and runs into this
         // failure. The fault stays in force after the call, until the loop resets the fake.
         fake::FailAlways("CreateDevice");
         return vz_set_subview(v, "a", 1, 0, &layout, 1);
       },
       VZ_ERROR_NO_DEVICE, true},
      {"remove, empty key",
       [](vz_view* v, HWND) { return vz_remove_subview(v, kCam, 0, 1, 1); },
       VZ_ERROR_EMPTY_KEY, false},
      {"remove a key nobody has",
       [](vz_view* v, HWND) { return vz_remove_subview(v, "x", 1, 1, 0); },
       VZ_OK, false},
      {"remove with refresh",
       [](vz_view* v, HWND) { return vz_remove_subview(v, kCam, 3, 1, 1); },
       VZ_OK, true},
      {"remove all, null view",
       [](vz_view*, HWND) { return vz_remove_all_subviews(nullptr, 1); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"remove all, refresh without window",
       [](vz_view* v, HWND) {
         vz_attach_window(v, nullptr);
         return vz_remove_all_subviews(v, 1);
       },
       VZ_ERROR_NO_DEVICE, true},
      {"has, null out",
       [](vz_view* v, HWND) { return vz_has_subview(v, kCam, 3, 1, nullptr); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"count, null out",
       [](vz_view* v, HWND) { return vz_subview_count(v, nullptr); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"get at the count",
       [](vz_view* v, HWND) {
         // The view holds one sub-view, so index 0 is valid and index 1, equal to the count, is
         // the first one out of range.
         char key[8];
         std::uint32_t length = 0;
         std::int32_t type = 0;
         vz_layout got{};
         return vz_get_subview(v, 1, key, 8, &length, &type, &got);
       },
       VZ_ERROR_BAD_INDEX, false},
      {"get, null length",
       [](vz_view* v, HWND) {
         char key[8];
         std::int32_t type = 0;
         vz_layout got{};
         return vz_get_subview(v, 0, key, 8, nullptr, &type, &got);
       },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"get, null buffer with a size",
       [](vz_view* v, HWND) {
         // A null buffer is an error here because its size is 8. With size 0 it is a legal way to
         // ask for the key's length, which ABufferTooSmallGetsTheLengthAndNothingElse checks.
         std::uint32_t length = 0;
         std::int32_t type = 0;
         vz_layout got{};
         return vz_get_subview(v, 0, nullptr, 8, &length, &type, &got);
       },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"draw, null frame",
       [](vz_view* v, HWND) { return vz_draw_frame(v, kCam, 3, 1, nullptr); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"draw, null view",
       [](vz_view*, HWND) { return Draw(nullptr, Unchanged); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"draw, empty key",
       [](vz_view* v, HWND) { return Draw(v, Unchanged, kCam, 0); },
       VZ_ERROR_EMPTY_KEY, false},
      {"draw, format 2",
       [](vz_view* v, HWND) { return Draw(v, [](vz_frame& f) { f.format = 2; }); },
       VZ_ERROR_BAD_FORMAT, false},
      {"draw, width 0",
       [](vz_view* v, HWND) { return Draw(v, [](vz_frame& f) { f.width = 0; }); },
       VZ_ERROR_BAD_SIZE, false},
      {"draw, width -2",
       [](vz_view* v, HWND) { return Draw(v, [](vz_frame& f) { f.width = -2; }); },
       VZ_ERROR_BAD_SIZE, false},
      {"draw, odd width",
       [](vz_view* v, HWND) { return Draw(v, [](vz_frame& f) { f.width = 63; }); },
       VZ_ERROR_BAD_SIZE, false},
      {"draw, odd height",
       [](vz_view* v, HWND) { return Draw(v, [](vz_frame& f) { f.height = 47; }); },
       VZ_ERROR_BAD_SIZE, false},
      {"draw, rotation 4",
       [](vz_view* v, HWND) { return Draw(v, [](vz_frame& f) { f.rotation = 4; }); },
       VZ_ERROR_BAD_ROTATION, false},
      {"draw, rotation -1",
       [](vz_view* v, HWND) { return Draw(v, [](vz_frame& f) { f.rotation = -1; }); },
       VZ_ERROR_BAD_ROTATION, false},
      {"draw, null V plane",
       [](vz_view* v, HWND) {
         return Draw(v, [](vz_frame& f) { f.planes[2] = nullptr; });
       },
       VZ_ERROR_NULL_PLANE, false},
      {"draw, null Y plane",
       [](vz_view* v, HWND) {
         return Draw(v, [](vz_frame& f) { f.planes[0] = nullptr; });
       },
       VZ_ERROR_NULL_PLANE, false},
      {"draw, NV12 null UV plane",
       [](vz_view* v, HWND) {
         return DrawNv12(v, [](vz_frame& f) { f.planes[1] = nullptr; });
       },
       VZ_ERROR_NULL_PLANE, false},
      {"draw, luma stride below the width",
       [](vz_view* v, HWND) {
         // One byte short: a row of 64 luma bytes cannot fit a stride of 63.
         return Draw(v, [](vz_frame& f) { f.strides[0] = 63; });
       },
       VZ_ERROR_BAD_STRIDE, false},
      {"draw, U stride below half the width",
       [](vz_view* v, HWND) {
         // A chroma row of a picture 64 wide holds 32 bytes, so 31 is the largest stride that must
         // be refused.
         return Draw(v, [](vz_frame& f) { f.strides[1] = 31; });
       },
       VZ_ERROR_BAD_STRIDE, false},
      {"draw, negative V stride",
       [](vz_view* v, HWND) {
         // The magnitude would be enough for a row of 32 bytes; it is the sign that is refused.
         return Draw(v, [](vz_frame& f) { f.strides[2] = -32; });
       },
       VZ_ERROR_BAD_STRIDE, false},
      {"draw, NV12 UV stride of half the width",
       [](vz_view* v, HWND) {
         // An NV12 chroma row holds 32 pairs, which is 64 bytes. A stride of 32 would be enough
         // for an I420 plane but covers half a row here.
         return DrawNv12(v, [](vz_frame& f) { f.strides[1] = 32; });
       },
       VZ_ERROR_BAD_STRIDE, false},
      {"draw, above 4 GiB packed",
       [](vz_view* v, HWND) {
         // Packed, this picture takes 65536 * 43692 * 3 / 2 = 4295098368 bytes, just above what 32
         // bits hold; cut to 32 bits it would look like 131072. The strides are made to fit so
         // that the stride check does not answer first. The planes still have the size of a 64 x
         // 48 picture, so the call must refuse before it reads pixels.
         return Draw(v, [](vz_frame& f) {
           f.width = 65536;
           f.height = 43692;
           f.strides[0] = 65536;
           f.strides[1] = f.strides[2] = 32768;
         });
       },
       VZ_ERROR_TOO_LARGE, false},
      {"draw, no such sub-view",
       [](vz_view* v, HWND) { return Draw(v, Unchanged, "cat", 3); },
       VZ_ERROR_NO_SUCH_SUBVIEW, false},
      {"draw, same identifier, other source type",
       [](vz_view* v, HWND) {
         // A sub-view is found by identifier and source type together: "cam" exists with type 1,
         // so type 2 finds nothing.
         StridedFrame made = MakeI420(64, 48, 8);
         return vz_draw_frame(v, kCam, 3, 2, &made.frame);
       },
       VZ_ERROR_NO_SUCH_SUBVIEW, false},
      {"draw, no window",
       [](vz_view* v, HWND) {
         vz_attach_window(v, nullptr);
         return Draw(v, Unchanged);
       },
       VZ_ERROR_NO_DEVICE, true},
      {"draw I420", [](vz_view* v, HWND) { return Draw(v, Unchanged); }, VZ_OK,
       true},
      {"draw NV12 (third plane not read)",
       [](vz_view* v, HWND) {
         // NV12 has two planes, so a null third plane and a negative third stride must not be
         // checked either.
         return DrawNv12(v, [](vz_frame& f) {
           f.planes[2] = nullptr;
           f.strides[2] = -1;
         });
       },
       VZ_OK, true},
      {"refresh, null view",
       [](vz_view*, HWND) { return vz_refresh(nullptr); },
       VZ_ERROR_NULL_ARGUMENT, false},
      {"refresh, no window",
       [](vz_view* v, HWND) {
         vz_attach_window(v, nullptr);
         return vz_refresh(v);
       },
       VZ_ERROR_NO_DEVICE, true},
      {"refresh", [](vz_view* v, HWND) { return vz_refresh(v); }, VZ_OK, true},
  };
  // Runs a case in two halves. The first builds a new view, makes the call, and compares the code
  // and the journal. The second puts the same view, in whatever state the call left it, on a reset
  // platform and requires it to draw again, so a failed call that damages the view is caught here.
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    quillon::av::ForgetCounterFrequencyForTesting();
    HWND window = fake::NewWindow(640, 480);
    vz_view* view = nullptr;
    ASSERT_EQ(vz_create(&view), VZ_OK);
    ASSERT_EQ(vz_attach_window(view, window), VZ_OK);
    // The last argument 0 leaves the refresh out, so no device is made before the case runs.
    ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
    // Drops what the set-up recorded; otherwise the calls made by creating and attaching would
    // count against a case that must be quiet.
    fake::ClearJournal();
    const vz_result result = c.call(view, window);
    EXPECT_EQ(result, c.expected) << vz_result_text(result);
    if (!c.touches_platform) {
      // The streamed part runs when the expectation fails, which means the journal has an entry;
      // front() is therefore not called on an empty list.
      EXPECT_TRUE(fake::Calls().empty()) << fake::Calls().front();
    }
    // Whatever the case did, the view still draws: a frame and a refresh
    // show the newest picture.
    fake::Reset();
    quillon::av::ForgetCounterFrequencyForTesting();
    // Moves the clock far ahead, past the delay before another attempt that a failed device
    // creation in the case may have started.
    fake::SetMilliseconds(100000);
    window = fake::NewWindow(640, 480);
    // These three results are not checked, since the case may have left the view in different
    // states. Releasing drops a device tied to the old window, attaching moves the view to the new
    // one, and setting "cam" brings it back after the cases that removed it.
    vz_release_resources(view);
    vz_attach_window(view, window);
    vz_set_subview(view, kCam, 3, 1, &layout, 0);
    // Another size than the 64 x 48 of the cases, so a picture left over from the call cannot pass
    // for this one.
    StridedFrame newest = MakeI420(32, 16, 4);
    EXPECT_EQ(vz_draw_frame(view, kCam, 3, 1, &newest.frame), VZ_OK);
    EXPECT_EQ(vz_refresh(view), VZ_OK);
    // One present from the draw and one from the refresh. Setting the sub-view adds none because
    // it asked for no refresh.
    EXPECT_EQ(fake::CountOf("Present"), 2u);
    // "cam" was set first, so it stays at index 0 also in the cases that added "a".
    EXPECT_EQ(view->view->subviews().entries().at(0).frame_bytes,
              ReferencePacked(32, 16));
    vz_destroy(view);
    // Destroying the view must give back every platform object, including those a failed call had
    // begun to make.
    EXPECT_EQ(fake::LiveCount(), 0u);
  }
}

TEST(CInterfaceResults, EveryCodeHasItsOwnText) {
  std::set<std::string> texts;
  // Counts on the codes being consecutive from VZ_OK = 0 with VZ_ERROR_INTERNAL as the highest.
  // The set drops duplicates, so two codes that share a text make its size fall below the number
  // of codes.
  for (vz_result code = VZ_OK; code <= VZ_ERROR_INTERNAL; ++code) {
    texts.insert(vz_result_text(code));
  }
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(VZ_ERROR_INTERNAL + 1));
  EXPECT_STREQ(vz_result_text(-1), "unknown result");
  EXPECT_STREQ(vz_result_text(VZ_ERROR_BAD_STRIDE), "VZ_ERROR_BAD_STRIDE");
}

TEST(CInterfaceVersion, IsTheProjectsVersion) {
  EXPECT_EQ(vz_version(), VZ_MAKE_VERSION(VZ_VERSION_MAJOR, VZ_VERSION_MINOR,
                                          VZ_VERSION_PATCH));
  // The major number sits above bit 15, so shifting by 16 drops minor and patch and leaves 1.
  EXPECT_EQ(vz_version() >> 16, 1u);
}

TEST(CInterfaceAvailability, AnswersOneOrZero) {
  fake::Reset();
  // With no format that can be converted the answer is 0; the reset below restores the fake's
  // formats and the answer becomes 1.
  fake::SetConvertibleFormats({});
  EXPECT_EQ(vz_check_d3d(), 0);
  fake::Reset();
  EXPECT_EQ(vz_check_d3d(), 1);
  // The check has no view to keep objects in, so whatever it made to find its answer must be
  // released when it returns.
  EXPECT_EQ(fake::LiveCount(), 0u);
}

// --- Packing ----------------------------------------------------------------

struct PackingCase {
  // Both sizes must be even, or the draw answers VZ_ERROR_BAD_SIZE. Half the width is the length
  // of a chroma row: 34, 66, 130 and 1282 give 17, 33, 65 and 641, each one more than a multiple
  // of 16, so a kernel that works in blocks also has to handle a remainder.
  int width;
  int height;
  int padding;
};

// Even sizes that are no multiple of any block (odd chroma widths and
// heights among them), padded strides, and a picture as large as a decoder's.
constexpr PackingCase kPackingCases[] = {
    {2, 2, 0},   {2, 2, 3},   {4, 2, 1},   {34, 6, 0},    {34, 6, 5},
    {66, 34, 64}, {130, 18, 17}, {1282, 722, 0}, {1282, 722, 64},
};

using CPackingTest = CViewTest;

// Every kernel set this processor has (plain, SSE2, AVX2), one at a time.
TEST_F(CPackingTest, StridedI420AndNv12KeepTheReferencePictureByteForByte) {
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  // The masks widen from nothing to everything. `used` is what the call reports back and goes into
  // the trace, so a failure names the kernels that really ran.
  for (std::uint32_t allowed : {0u, quillon::av::kCpuSse2,
                                quillon::av::kCpuAllFeatures}) {
  const std::uint32_t used = quillon::av::MaskCpuFeaturesForTesting(allowed);
  for (const PackingCase& c : kPackingCases) {
    // Both formats are held to the same reference, a packed I420 picture, so NV12 must come out
    // with U and V separated. The rounds share one sub-view, whose kept picture therefore changes
    // size again and again.
    for (int format : {VZ_FORMAT_I420, VZ_FORMAT_NV12}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                   " padding " + std::to_string(c.padding) +
                   (format == VZ_FORMAT_I420 ? " I420" : " NV12") +
                   " kernel features " + std::to_string(used));
      StridedFrame made = format == VZ_FORMAT_I420
                              ? MakeI420(c.width, c.height, c.padding)
                              : MakeNv12(c.width, c.height, c.padding);
      ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &made.frame), VZ_OK);
      EXPECT_EQ(FirstDifference(ReferencePacked(c.width, c.height), Kept(0),
                                c.width, c.height),
                "");
    }
  }
  }
  // The mask belongs to no view and would outlast this test, so it is opened again for the tests
  // that follow.
  quillon::av::MaskCpuFeaturesForTesting(quillon::av::kCpuAllFeatures);
}

TEST_F(CPackingTest, RotationTurnsThePackedPicture) {
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  const int width = 34, height = 6;
  // Not square, so a quarter turn that forgets to swap the sides shows: 34 x 6 becomes 6 x 34.
  const std::vector<std::uint8_t> packed = ReferencePacked(width, height);
  // Relies on the four rotations being consecutive numbers, 0 to 3.
  for (int rotation = VZ_ROTATE_0; rotation <= VZ_ROTATE_270; ++rotation) {
    SCOPED_TRACE("rotation " + std::to_string(rotation));
    std::vector<std::uint8_t> turned(packed.size());
    // The expected picture comes from the library's own rotation of a tightly packed source. The
    // test therefore shows that a padded NV12 frame is packed first and turned afterwards, not
    // that the rotation itself is right.
    const auto size = quillon::av::ApplyRotation(
        static_cast<std::uint32_t>(rotation), packed.data(),
        static_cast<std::uint32_t>(packed.size()), width, height,
        turned.data());
    StridedFrame made = MakeNv12(width, height, 3, rotation);
    ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &made.frame), VZ_OK);
    EXPECT_EQ(FirstDifference(turned, Kept(0), static_cast<int>(size.width),
                              static_cast<int>(size.height)),
              "");
    // The surface follows the turned picture: 34 wide for 0 and 180 degrees, 6 wide for 90 and
    // 270.
    EXPECT_EQ(Registry().entries()[0].surface_width, size.width);
  }
}

TEST_F(CPackingTest, PackedI420IsReadInPlaceAndTheBufferIsReused) {
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  // Planes one after the other at their widths: no packing at all.
  std::vector<std::uint8_t> packed = ReferencePacked(64, 48);
  // For 64 x 48 the luma takes 3072 bytes, U starts there with 768 bytes, and V starts at 64 * 48
  // * 5 / 4 = 3840. Each plane ends where the next begins, so the 4608 bytes already are the
  // packed picture.
  vz_frame frame{VZ_FORMAT_I420, 64, 48, VZ_ROTATE_0,
                 {packed.data(), packed.data() + 64 * 48,
                  packed.data() + 64 * 48 * 5 / 4},
                 {64, 32, 32}};
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame), VZ_OK);
  EXPECT_EQ(Kept(0), packed);
  // Packed strides but the planes apart: packed into the view's buffer.
  std::vector<std::uint8_t> v_apart(packed.begin() + 64 * 48 * 5 / 4,
                                    packed.end());
  // The strides stay as they were, so looking at them alone would take the frame for packed and
  // read the old V plane. The position of the planes has to be compared too.
  frame.planes[2] = v_apart.data();
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &frame), VZ_OK);
  EXPECT_EQ(Kept(0), packed);
  // Smaller and larger pictures, in either format.
  StridedFrame smaller = MakeNv12(32, 16, 8);
  // The kept picture must shrink to 32 * 16 * 3 / 2 = 768 bytes. The comparison includes the
  // length, so bytes left from the larger picture would show.
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &smaller.frame), VZ_OK);
  EXPECT_EQ(Kept(0), ReferencePacked(32, 16));
  // 66 * 48 * 3 / 2 = 4752 bytes, more than the 4608 of the first picture, so the buffer must grow
  // again.
  StridedFrame larger = MakeI420(66, 48, 2);
  ASSERT_EQ(vz_draw_frame(view, kCam, 3, 1, &larger.frame), VZ_OK);
  EXPECT_EQ(Kept(0), ReferencePacked(66, 48));
}

TEST(DeinterleaveRow, MatchesThePlainKernelAtEveryLengthAndAlignment) {
#if defined(__x86_64__) || defined(__i386__)
  // Running SSE2 instructions on a processor without them would end the process, so the test
  // leaves first.
  if ((quillon::av::DetectCpuFeatures() & quillon::av::kCpuSse2) == 0) {
    GTEST_SKIP() << "no SSE2 here";
  }
#else
  GTEST_SKIP() << "the plain kernel is the only one here";
#endif
  // The furthest read is at offset 3 with 80 pairs, up to byte 163 of these 168.
  std::vector<std::uint8_t> uv(2 * 80 + 8);
  for (std::size_t i = 0; i < uv.size(); ++i) {
    // 37 is odd, so the values repeat after 256 steps at the earliest and all 168 bytes differ. A
    // byte taken from the wrong place cannot look right by chance.
    uv[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  for (std::size_t offset = 0; offset < 4; ++offset) {
    // Covers no pairs at all, rows shorter than a 16-byte block, whole blocks, and every remainder
    // in between.
    for (std::size_t pairs = 0; pairs <= 80; ++pairs) {
      // One guard byte stands before and one after the output, which starts at index 1 and so off
      // the vector's own alignment. Whole vectors are compared below, so a kernel that writes
      // outside its row changes a guard and fails.
      std::vector<std::uint8_t> u(pairs + 2, 0xEE), v(pairs + 2, 0xEE);
      std::vector<std::uint8_t> u_plain(pairs + 2, 0xEE),
          v_plain(pairs + 2, 0xEE);
#if defined(__x86_64__) || defined(__i386__)
      quillon::av::DeinterleaveRowSse2(uv.data() + offset, u.data() + 1,
                                       v.data() + 1, pairs);
#endif
      quillon::av::DeinterleaveRowPlain(uv.data() + offset, u_plain.data() + 1,
                                        v_plain.data() + 1, pairs);
      ASSERT_EQ(u, u_plain) << "pairs " << pairs << " offset " << offset;
      ASSERT_EQ(v, v_plain) << "pairs " << pairs << " offset " << offset;
      // Ties the plain kernel to the source itself, since agreement between two kernels proves
      // nothing if both are wrong. With offset 1 and 3 pairs, the first U byte is uv[1] and the
      // last V byte, v_plain[3], is uv[6]. Zero pairs have neither.
      if (pairs > 0) {
        ASSERT_EQ(u_plain[1], uv[offset]);
        ASSERT_EQ(v_plain[pairs], uv[offset + 2 * pairs - 1]);
      }
    }
  }
}

// --- Keys and listing -------------------------------------------------------

using CKeyTest = CViewTest;

TEST_F(CKeyTest, ZeroBytesInsideKeysNameDistinctSubviews) {
  // The lengths are given because a string built from the pointer alone would end at the first
  // zero byte. Read as C strings the first three keys would all be "a", and the last would be
  // empty.
  const std::string keys[] = {std::string("a\0b", 3), std::string("a\0c", 3),
                              std::string("a", 1), std::string("\0", 1)};
  for (std::size_t i = 0; i < 4; ++i) {
    // x and z_order are derived from the index, so the listing below can tell which sub-view it
    // got and that the order is kept.
    const vz_layout layout = CLayout(static_cast<std::int32_t>(i) * 10, 0, 8, 8,
                                     static_cast<std::uint32_t>(i));
    ASSERT_EQ(vz_set_subview(view, keys[i].data(),
                             static_cast<std::uint32_t>(keys[i].size()), 7,
                             &layout, 0),
              VZ_OK);
  }
  std::uint32_t count = 0;
  ASSERT_EQ(vz_subview_count(view, &count), VZ_OK);
  EXPECT_EQ(count, 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    char buffer[8];
    // Filled with a visible byte so that the zero found after the key must have been written by
    // the call.
    std::memset(buffer, 'x', sizeof buffer);
    std::uint32_t length = 0;
    std::int32_t type = 0;
    vz_layout layout{};
    ASSERT_EQ(vz_get_subview(view, i, buffer, sizeof buffer, &length, &type,
                             &layout),
              VZ_OK);
    EXPECT_EQ(std::string(buffer, length), keys[i]);
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_EQ(type, 7);
    EXPECT_EQ(layout.x, static_cast<std::int32_t>(i) * 10);
    EXPECT_EQ(layout.z_order, i);
    std::int32_t has = 0;
    ASSERT_EQ(vz_has_subview(view, keys[i].data(), length, 7, &has), VZ_OK);
    EXPECT_EQ(has, 1);
  }
  // A frame for "a\0c" reaches that sub-view alone.
  StridedFrame made = MakeI420(8, 4, 2);
  // Sent to the middle one of three keys that agree up to their first zero byte; its neighbours
  // must stay without a picture.
  ASSERT_EQ(vz_draw_frame(view, keys[1].data(), 3, 7, &made.frame), VZ_OK);
  EXPECT_TRUE(Kept(0).empty());
  EXPECT_EQ(Kept(1), ReferencePacked(8, 4));
  EXPECT_TRUE(Kept(2).empty());
  // "a\0" is a key of its own, which nobody has; removing it changes nothing.
  std::int32_t has = 1;
  // `has` starts at 1, so the 0 expected next has to be written by the call.
  ASSERT_EQ(vz_has_subview(view, "a\0", 2, 7, &has), VZ_OK);
  EXPECT_EQ(has, 0);
  ASSERT_EQ(vz_remove_subview(view, "a\0", 2, 7, 0), VZ_OK);
  ASSERT_EQ(vz_remove_subview(view, keys[0].data(), 3, 7, 0), VZ_OK);
  ASSERT_EQ(vz_subview_count(view, &count), VZ_OK);
  EXPECT_EQ(count, 3u);
  // Asking about an empty key is no error: the answer is that there is no such sub-view, while
  // setting, removing and drawing answer VZ_ERROR_EMPTY_KEY.
  ASSERT_EQ(vz_has_subview(view, "", 0, 7, &has), VZ_OK);
  EXPECT_EQ(has, 0);
}

TEST_F(CKeyTest, ABufferTooSmallGetsTheLengthAndNothingElse) {
  const std::string key = "participant-42";  // 14 bytes
  // Seven different values, so two fields swapped on the way in or out would show.
  const vz_layout layout{VZ_RENDER_FIT, 1, -5, 6, 70, 80, 9};
  ASSERT_EQ(vz_set_subview(view, key.data(), 14, -3, &layout, 0), VZ_OK);

  char buffer[16];
  // The buffer, the type and the layout all start with values the sub-view does not have, so any
  // write by a failed call is noticed.
  std::memset(buffer, 'x', sizeof buffer);
  std::uint32_t length = 0;
  std::int32_t type = 55;
  vz_layout got{1, 2, 3, 4, 5, 6, 7};
  const vz_layout untouched = got;
  EXPECT_EQ(vz_get_subview(view, 0, buffer, 4, &length, &type, &got),
            VZ_ERROR_BUFFER_TOO_SMALL);
  // The length is written although the call failed, which lets a caller make room and ask again.
  EXPECT_EQ(length, 14u);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(16, 'x'));
  EXPECT_EQ(type, 55);
  // Comparing raw bytes works because seven four-byte fields fill the 28 bytes without padding.
  EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0);
  // Asking for the length alone.
  length = 0;
  EXPECT_EQ(vz_get_subview(view, 0, nullptr, 0, &length, &type, &got),
            VZ_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 14u);
  // Exactly the length: the bytes, no terminator.
  EXPECT_EQ(vz_get_subview(view, 0, buffer, 14, &length, &type, &got), VZ_OK);
  EXPECT_EQ(std::string(buffer, 14), key);
  EXPECT_EQ(buffer[14], 'x');
  EXPECT_EQ(type, -3);
  EXPECT_EQ(std::memcmp(&got, &layout, sizeof got), 0);
  // Room for one more: the terminator too.
  EXPECT_EQ(vz_get_subview(view, 0, buffer, 15, &length, &type, &got), VZ_OK);
  EXPECT_EQ(buffer[14], '\0');
}

TEST_F(CKeyTest, LayoutsGoAndComeBackFieldByField) {
  // The last two rows go to the edges of the field types. -2147483647 - 1 spells the smallest
  // 32-bit integer, whose digits do not fit an int before the minus is applied. Render mode 7 must
  // come back unchanged.
  const vz_layout layouts[] = {
      {VZ_RENDER_FILL, 0, 0, 0, 640, 480, 0},
      {VZ_RENDER_FIT, 1, -20, -30, 1, 2, 4000000000u},
      {7, 5, 2147483647, -2147483647 - 1, 4294967295u, 0, 3},
  };
  for (const vz_layout& layout : layouts) {
    // The same key each time, so the call updates one sub-view and index 0 keeps naming it.
    ASSERT_EQ(vz_set_subview(view, "k", 1, 0, &layout, 0), VZ_OK);
    char key[2];
    std::uint32_t length = 0;
    std::int32_t type = 1;
    vz_layout got{};
    ASSERT_EQ(vz_get_subview(view, 0, key, 2, &length, &type, &got), VZ_OK);
    EXPECT_EQ(got.render_mode, layout.render_mode);
    // full_view is the field that is normalised: any value other than zero comes back as 1, here
    // 5.
    EXPECT_EQ(got.full_view, layout.full_view != 0 ? 1 : 0);
    EXPECT_EQ(got.x, layout.x);
    EXPECT_EQ(got.y, layout.y);
    EXPECT_EQ(got.width, layout.width);
    EXPECT_EQ(got.height, layout.height);
    EXPECT_EQ(got.z_order, layout.z_order);
  }
}

// --- Refresh ----------------------------------------------------------------

using CRefreshTest = CViewTest;

TEST_F(CRefreshTest, RunsOnePassAndChangesNothing) {
  // Width and height are 0, yet this sub-view's picture is the one stretched below: a full view
  // does not depend on its own rectangle.
  const vz_layout full{VZ_RENDER_FIT, 1, 0, 0, 0, 0, 2};
  const vz_layout own = CLayout(10, 10, 100, 100, 2);
  ASSERT_EQ(vz_set_subview(view, "b", 1, 1, &own, 0), VZ_OK);
  ASSERT_EQ(vz_set_subview(view, "a", 1, 1, &full, 0), VZ_OK);
  ASSERT_EQ(vz_set_subview(view, "c", 1, 1, &own, 0), VZ_OK);
  StridedFrame made = MakeI420(16, 8, 4);
  ASSERT_EQ(vz_draw_frame(view, "a", 1, 1, &made.frame), VZ_OK);
  // A copy of the entries as they stand (entries() is a view of them).
  const std::vector<quillon::av::Subview> before(Registry().entries().begin(),
                                                 Registry().entries().end());
  // The draw above ran a pass of its own, which must not be counted with the refresh.
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  EXPECT_EQ(fake::CountOf("Clear"), 1u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u) << "the one sub-view with a picture";
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  const auto& after = Registry().entries();
  ASSERT_EQ(after.size(), before.size());
  // All three have z_order 2, so comparing position by position also shows that a pass does not
  // reorder equals.
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].identifier, before[i].identifier);
    EXPECT_EQ(after[i].layout.full_view, before[i].layout.full_view);
    EXPECT_EQ(after[i].layout.x, before[i].layout.x);
    EXPECT_EQ(after[i].frame_bytes, before[i].frame_bytes);
  }
  // With no sub-view at all, a pass of the background alone.
  ASSERT_EQ(vz_remove_all_subviews(view, 0), VZ_OK);
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 0u);
}

// A view that could not make a device answers VZ_ERROR_NO_DEVICE until it
// can, then draws the newest frame: after its own delay, after attaching a
// window, after a release.
TEST_F(CRefreshTest, AViewWithoutDeviceDrawsAgain) {
  const vz_layout layout = CLayout(0, 0, 64, 48);
  ASSERT_EQ(vz_set_subview(view, kCam, 3, 1, &layout, 0), VZ_OK);
  StridedFrame made = MakeNv12(64, 48, 16);
  // Three ways out of the failed state, each tried in its own round. An ASSERT inside a lambda
  // leaves just that lambda; the expectations after the call then show whether the view draws.
  const std::function<void()> recoveries[] = {
      [] { fake::SetMilliseconds(100000); },
      [&] { ASSERT_EQ(vz_attach_window(view, window), VZ_OK); },
      [&] { ASSERT_EQ(vz_release_resources(view), VZ_OK); },
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("recovery " + std::to_string(i));
    // Drops the device the round before ended with, so the next draw has to create one and meets
    // the failure.
    ASSERT_EQ(vz_release_resources(view), VZ_OK);
    fake::SetMilliseconds(1000);
    fake::FailAlways("CreateDevice");
    EXPECT_EQ(vz_draw_frame(view, kCam, 3, 1, &made.frame), VZ_ERROR_NO_DEVICE);
    EXPECT_EQ(vz_refresh(view), VZ_ERROR_NO_DEVICE);
    fake::RestartScript();  // Direct3D could draw again from now on
    // Holds the clock at the moment of the failure, so no time has passed when the refresh below
    // is refused.
    fake::SetMilliseconds(1000);
    if (i != 1) {
      // Not at once: the delay has not passed, and nothing was attached
      // since the failure.
      EXPECT_EQ(vz_refresh(view), VZ_ERROR_NO_DEVICE);
    }
    recoveries[i]();
    EXPECT_EQ(vz_draw_frame(view, kCam, 3, 1, &made.frame), VZ_OK);
    fake::ClearJournal();
    EXPECT_EQ(vz_refresh(view), VZ_OK);
    // The refresh brings no frame along, so this stretch can come just from the picture the view
    // kept.
    EXPECT_EQ(fake::CountOf("StretchRect"), 1u);
    EXPECT_EQ(Kept(0), ReferencePacked(64, 48));
  }
}

}  // namespace

namespace {

using namespace c_testing;

class CWindowTest : public CViewTest {};

constexpr char kTile[] = "tile";

// A call that found no device able to draw says so, also when the view made
// one anew on that call or the device is lost.
TEST_F(CWindowTest, EveryCallThatDrewNothingAnswersNoDevice) {
  // Unlike in most cases here, the set below asks for a refresh, so the device exists before the
  // first frame.
  const vz_layout layout = CLayout(0, 0, 64, 48);
  ASSERT_EQ(vz_set_subview(view, kTile, 4, 1, &layout, 1), VZ_OK);
  StridedFrame made = MakeI420(64, 48, 0);
  ASSERT_EQ(vz_draw_frame(view, kTile, 4, 1, &made.frame), VZ_OK);
  // Direct3D 9 reports a lost device first as D3DERR_DEVICELOST, when nothing can be done yet, and
  // later as D3DERR_DEVICENOTRESET, when it can be restored. The two queued answers take the view
  // through both states.
  fake::QueueCooperativeLevel(D3DERR_DEVICELOST);
  EXPECT_EQ(vz_refresh(view), VZ_ERROR_NO_DEVICE) << "lost";
  fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
  fake::ClearJournal();
  EXPECT_EQ(vz_draw_frame(view, kTile, 4, 1, &made.frame), VZ_ERROR_NO_DEVICE)
      << "made anew on this call, drew nothing";
  EXPECT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_EQ(fake::CountOf("Present"), 0u);
  // The device made by the failed draw is good from now on. The journal was not cleared in
  // between, so the single Present counted next belongs to this refresh.
  EXPECT_EQ(vz_refresh(view), VZ_OK);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
}

// A window destroyed under a live view: every drawing call says so and the
// view lets its device go; attaching another window moves the view to it,
// with the kept pictures.
TEST_F(CWindowTest, ADestroyedWindowAnswersNoWindowAndAnotherWindowTakesTheView) {
  const vz_layout layout = CLayout(0, 0, 64, 48);
  ASSERT_EQ(vz_set_subview(view, kTile, 4, 1, &layout, 0), VZ_OK);
  StridedFrame made = MakeNv12(64, 48, 8);
  ASSERT_EQ(vz_draw_frame(view, kTile, 4, 1, &made.frame), VZ_OK);
  fake::CloseWindow(window);
  fake::ClearJournal();
  // Repeated as time moves from 1000 to 1400 ms, so the answer must stay VZ_ERROR_NO_WINDOW and
  // not turn into VZ_ERROR_NO_DEVICE once the device is gone.
  for (int i = 0; i < 5; ++i) {
    fake::SetMilliseconds(1000 + 100 * static_cast<std::uint64_t>(i));
    EXPECT_EQ(vz_draw_frame(view, kTile, 4, 1, &made.frame), VZ_ERROR_NO_WINDOW) << i;
    EXPECT_EQ(vz_refresh(view), VZ_ERROR_NO_WINDOW) << i;
  }
  EXPECT_EQ(fake::CountOf("Present"), 0u);
  EXPECT_EQ(view->view->device(), nullptr) << "the device is let go";
  HWND other = fake::NewWindow(320, 200);
  ASSERT_EQ(vz_attach_window(view, other), VZ_OK);
  fake::ClearJournal();
  EXPECT_EQ(vz_refresh(view), VZ_OK);
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  // rfind with position 0 finds the text at the very start or not at all, so this compares the
  // beginning of the call and leaves its later arguments open. hwnd#2 is the window made in this
  // test, after the fixture's own.
  EXPECT_EQ(fake::CallAt("CreateDevice", 0).rfind("CreateDevice(0,1,hwnd#2,", 0), 0u);
  EXPECT_EQ(fake::CountOf("StretchRect"), 1u) << "the kept picture, in the new window";
  EXPECT_EQ(Kept(0), ReferencePacked(64, 48));
}

// Attaching another window to a view whose device draws moves it too.
TEST_F(CWindowTest, AnotherWindowGetsADeviceOfItsOwn) {
  const vz_layout layout = CLayout(0, 0, 64, 48);
  ASSERT_EQ(vz_set_subview(view, kTile, 4, 1, &layout, 0), VZ_OK);
  StridedFrame made = MakeI420(64, 48, 0);
  ASSERT_EQ(vz_draw_frame(view, kTile, 4, 1, &made.frame), VZ_OK);
  HWND other = fake::NewWindow(320, 200);
  ASSERT_EQ(vz_attach_window(view, other), VZ_OK);
  // Direct3D is let go by the attach itself, not at the next draw.
  EXPECT_EQ(view->view->d3d(), nullptr);
  // Attached again while the view has no device: the repeat must neither fail nor stop the refresh
  // from making one.
  ASSERT_EQ(vz_attach_window(view, other), VZ_OK);
  fake::ClearJournal();
  EXPECT_EQ(vz_refresh(view), VZ_OK);
  ASSERT_EQ(fake::CountOf("CreateDevice"), 1u);
  EXPECT_EQ(fake::CallAt("CreateDevice", 0).rfind("CreateDevice(0,1,hwnd#2,", 0), 0u);
  // The presented rectangle has the size of the new window, 320 x 200, not that of the old one.
  EXPECT_EQ(fake::CallAt("Present", 0), "Present({0,0,320,200},null,null,null)");
  fake::ClearJournal();
  ASSERT_EQ(vz_attach_window(view, other), VZ_OK);
  EXPECT_EQ(vz_refresh(view), VZ_OK);
  EXPECT_EQ(fake::CountOf("CreateDevice"), 0u) << "the same window keeps its device";
}

}  // namespace

namespace {

using namespace c_testing;

// A platform that loses a new device's presents until the thread's message
// loop has run (Wine's): the first picture of a new device, a paused one,
// still reaches the window, because vz_poll asks the host to come back, and
// it counts as shown only once a present could have been seen.
TEST_F(CWindowTest, TheFirstPictureOfANewDeviceReachesTheWindow) {
  struct Case {
    const char* name;
    bool release_first;  // the device is made anew for a kept picture
    std::uint64_t young_ms;  // presents of a device younger than this are lost
  };
  // Two ways to get a new device, a first frame and a kept picture after a release, each without a
  // delay and with presents lost for 30 ms.
  for (const Case c : {Case{"a new view's first frame", false, 0},
                       Case{"a still after vz_release_resources", true, 0},
                       Case{"a first frame, presents lost for 30 ms", false, 30},
                       Case{"a still, presents lost for 30 ms", true, 30}}) {
    SCOPED_TRACE(c.name);
    Renew();
    fake::LosePresentsOfDevicesYoungerThan(c.young_ms);
    const vz_layout layout = CLayout(0, 0, 64, 48);
    ASSERT_EQ(vz_set_subview(view, kTile, 4, 1, &layout, 0), VZ_OK);
    StridedFrame made = MakeI420(64, 48, 0);
    fake::SetMilliseconds(100000);
    if (c.release_first) {
      // This draw comes before presents are set to get lost, so its picture reaches the window in
      // the usual way. The release then drops the device but keeps the picture, which leaves the
      // still that the refresh below has to show.
      ASSERT_EQ(vz_draw_frame(view, kTile, 4, 1, &made.frame), VZ_OK);
      ASSERT_EQ(vz_release_resources(view), VZ_OK);
    }
    fake::HoldMessageLoop(true);
    fake::LosePresentsBeforeMessageLoop(true);
    const std::size_t seen_before = fake::PresentsSeen();
    vz_subview_stats counts{};
    // The struct's size goes in before the call, as the other callers of the stats functions do.
    counts.struct_size = sizeof counts;
    ASSERT_EQ(vz_get_subview_stats(view, kTile, 4, 1, &counts), VZ_OK);
    const std::uint32_t shown_before = counts.frames_shown;
    // The device is made and presents within this call: lost.
    if (c.release_first) {
      ASSERT_EQ(vz_refresh(view), VZ_OK);
    } else {
      ASSERT_EQ(vz_draw_frame(view, kTile, 4, 1, &made.frame), VZ_OK);
    }
    // Makes sure the present really was lost; without that the polling below would have nothing to
    // repair and the case would prove nothing.
    ASSERT_FALSE(fake::LastPresentSeen());
    ASSERT_EQ(vz_get_subview_stats(view, kTile, 4, 1, &counts), VZ_OK);
    EXPECT_EQ(counts.frames_shown, shown_before) << "a present nobody could see";
    // The host polls as told, its loop running between calls.
    std::int32_t next_ms = 0;
    std::uint64_t ms = 100000;
    int polls = 0;
    ASSERT_EQ(vz_poll(view, &next_ms), VZ_OK);
    // A negative next_ms ends the loop: the view wants no more polls. The limit of 100 stops a
    // view that would keep asking.
    while (next_ms >= 0 && polls < 100) {
      EXPECT_LE(next_ms, 50);
      // The order matters: the message loop runs and the time passes before the next poll, so the
      // repeated present comes from a device that is old enough to be seen.
      fake::RunMessageLoop();
      ms += static_cast<std::uint64_t>(next_ms);
      fake::SetMilliseconds(ms);
      ASSERT_EQ(vz_poll(view, &next_ms), VZ_OK);
      ++polls;
    }
    EXPECT_EQ(next_ms, -1) << "the host is told when it may stop";
    EXPECT_TRUE(fake::LastPresentSeen()) << "the window shows the picture";
    // The picture must arrive at least once, and one spare present is accepted.
    EXPECT_GE(fake::PresentsSeen(), seen_before + 1);
    EXPECT_LE(fake::PresentsSeen(), seen_before + 2) << "at most one present more";
    ASSERT_EQ(vz_get_subview_stats(view, kTile, 4, 1, &counts), VZ_OK);
    // After a release the still was counted before `shown_before` was read, so showing it again
    // adds 0. A first frame adds 1, and not before the repeated present.
    EXPECT_EQ(counts.frames_shown, shown_before + (c.release_first ? 0u : 1u))
        << "counted once it could be seen";
    EXPECT_EQ(counts.last_shown_frame, counts.frames_taken);
    // All waits together may take 100 ms at most, so the window does not stay without its picture
    // for long.
    EXPECT_LE(ms - 100000, 100u);
  }
}

}  // namespace
