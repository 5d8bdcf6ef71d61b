// What 1.1 adds to the C interface, against the fake platform: the counts of
// vz_get_stats and vz_get_subview_stats after known call sequences, the
// struct_size rule, vz_poll along a schedule on a set clock, cover's source
// rectangles and mirrored pictures, and the result codes of it all.
#include <functional>
#include <string>
#include <vector>

#include "c_test_support.h"
#include "model/cover_rect.h"
#include "model/rotation.h"

namespace {

using namespace c_testing;

constexpr std::uint64_t kStart = 100000;  // the clock's first reading, ms

vz_stats ReadStats(vz_view* view) {
  vz_stats stats{};
  stats.struct_size = sizeof stats;
  EXPECT_EQ(vz_get_stats(view, &stats), VZ_OK);
  return stats;
}

vz_subview_stats ReadSubviewStats(vz_view* view, const char* key) {
  vz_subview_stats stats{};
  stats.struct_size = sizeof stats;
  EXPECT_EQ(vz_get_subview_stats(view, key,
                                 static_cast<std::uint32_t>(std::strlen(key)),
                                 1, &stats),
            VZ_OK);
  return stats;
}

std::string Text(const vz_stats& s) {
  return "taken " + std::to_string(s.frames_taken) + ", dropped " +
         std::to_string(s.frames_dropped) + ", replaced unshown " +
         std::to_string(s.frames_replaced_unshown) + ", passes " +
         std::to_string(s.passes) + ", presents failed " +
         std::to_string(s.presents_failed) + ", devices " +
         std::to_string(s.devices_made) + ", device failures " +
         std::to_string(s.device_failures) + ", surfaces busy " +
         std::to_string(s.surfaces_busy) + ", last present " +
         std::to_string(s.last_present_ms);
}

std::string Text(const vz_subview_stats& s) {
  return "taken " + std::to_string(s.frames_taken) + ", shown " +
         std::to_string(s.frames_shown) + ", replaced unshown " +
         std::to_string(s.frames_replaced_unshown) + ", last shown " +
         std::to_string(s.last_shown_frame);
}

// --- Result codes -------------------------------------------------------------

struct ResultCase {
  const char* name;
  std::function<vz_result(vz_view*)> call;
  vz_result expected;
};

using CStatsResults = CViewTest;

// Every argument error of the 1.1 functions, on a view with the sub-view
// "cam", 1 that has shown a frame: no platform call, nothing written.
TEST_F(CStatsResults, ArgumentErrorsWriteNothingAndCallNothing) {
  // Out-records prefilled with 0xCC past their struct_size field.
  vz_stats stats{};
  vz_subview_stats subview{};
  std::int32_t next_ms = 0;
  const auto prime = [&] {
    std::memset(&stats, 0xCC, sizeof stats);
    stats.struct_size = sizeof stats;
    std::memset(&subview, 0xCC, sizeof subview);
    subview.struct_size = sizeof subview;
    next_ms = 12345;
  };
  const ResultCase cases[] = {
      {"stats, null view", [&](vz_view*) { return vz_get_stats(nullptr, &stats); },
       VZ_ERROR_NULL_ARGUMENT},
      {"stats, null record", [&](vz_view* v) { return vz_get_stats(v, nullptr); },
       VZ_ERROR_NULL_ARGUMENT},
      {"stats, struct_size 0",
       [&](vz_view* v) {
         stats.struct_size = 0;
         return vz_get_stats(v, &stats);
       },
       VZ_ERROR_BAD_SIZE},
      {"stats, struct_size 3",
       [&](vz_view* v) {
         stats.struct_size = 3;
         return vz_get_stats(v, &stats);
       },
       VZ_ERROR_BAD_SIZE},
      {"sub-view stats, null view",
       [&](vz_view*) { return vz_get_subview_stats(nullptr, "cam", 3, 1, &subview); },
       VZ_ERROR_NULL_ARGUMENT},
      {"sub-view stats, null record",
       [&](vz_view* v) { return vz_get_subview_stats(v, "cam", 3, 1, nullptr); },
       VZ_ERROR_NULL_ARGUMENT},
      {"sub-view stats, null key with a length",
       [&](vz_view* v) { return vz_get_subview_stats(v, nullptr, 3, 1, &subview); },
       VZ_ERROR_NULL_ARGUMENT},
      {"sub-view stats, struct_size 2",
       [&](vz_view* v) {
         subview.struct_size = 2;
         return vz_get_subview_stats(v, "cam", 3, 1, &subview);
       },
       VZ_ERROR_BAD_SIZE},
      {"sub-view stats, struct_size checked before the key",
       [&](vz_view* v) {
         subview.struct_size = 1;
         return vz_get_subview_stats(v, "cam", 0, 1, &subview);
       },
       VZ_ERROR_BAD_SIZE},
      {"sub-view stats, empty key",
       [&](vz_view* v) { return vz_get_subview_stats(v, "cam", 0, 1, &subview); },
       VZ_ERROR_EMPTY_KEY},
      {"sub-view stats, null key of length 0",
       [&](vz_view* v) { return vz_get_subview_stats(v, nullptr, 0, 1, &subview); },
       VZ_ERROR_EMPTY_KEY},
      {"sub-view stats, unknown key",
       [&](vz_view* v) { return vz_get_subview_stats(v, "cat", 3, 1, &subview); },
       VZ_ERROR_NO_SUCH_SUBVIEW},
      {"sub-view stats, same identifier, other source type",
       [&](vz_view* v) { return vz_get_subview_stats(v, "cam", 3, 2, &subview); },
       VZ_ERROR_NO_SUCH_SUBVIEW},
      {"sub-view stats, a key cut short",
       [&](vz_view* v) { return vz_get_subview_stats(v, "cam", 2, 1, &subview); },
       VZ_ERROR_NO_SUCH_SUBVIEW},
      {"sub-view stats, a removed sub-view",
       [&](vz_view* v) {
         EXPECT_EQ(vz_remove_subview(v, "cam", 3, 1, 0), VZ_OK);
         return vz_get_subview_stats(v, "cam", 3, 1, &subview);
       },
       VZ_ERROR_NO_SUCH_SUBVIEW},
      {"poll, null view", [&](vz_view*) { return vz_poll(nullptr, &next_ms); },
       VZ_ERROR_NULL_ARGUMENT},
      {"poll, null out", [&](vz_view* v) { return vz_poll(v, nullptr); },
       VZ_ERROR_NULL_ARGUMENT},
  };
  const vz_layout layout = CLayout(0, 0, 320, 240);
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    fake::SetMilliseconds(kStart);
    ASSERT_EQ(vz_set_subview(view, "cam", 3, 1, &layout, 0), VZ_OK);
    StridedFrame made = MakeI420(64, 48, 4);
    ASSERT_EQ(vz_draw_frame(view, "cam", 3, 1, &made.frame), VZ_OK);
    StridedFrame later = MakeI420(64, 48, 4);
    ASSERT_EQ(vz_draw_frame(view, "cam", 3, 1, &later.frame), VZ_OK);
    prime();
    const vz_stats stats_before = stats;
    const vz_subview_stats subview_before = subview;
    const std::uint32_t size_before = stats.struct_size;
    fake::ClearJournal();
    const vz_result result = c.call(view);
    EXPECT_EQ(result, c.expected) << vz_result_text(result);
    EXPECT_TRUE(fake::Calls().empty()) << fake::Calls().front();
    // Nothing written, struct_size included (as the case set it).
    stats.struct_size = size_before;
    EXPECT_EQ(std::memcmp(&stats, &stats_before, sizeof stats), 0);
    subview.struct_size = subview_before.struct_size;
    EXPECT_EQ(std::memcmp(&subview, &subview_before, sizeof subview), 0);
    EXPECT_EQ(next_ms, 12345);
  }
}

// The four turns, each alone or mirrored, are taken; any other bit is
// VZ_ERROR_BAD_ROTATION before the view sees the frame.
TEST_F(CStatsResults, RotationCodesWithAndWithoutTheMirror) {
  struct Code {
    std::int32_t rotation;
    vz_result expected;
  };
  const Code codes[] = {
      {0, VZ_OK},     {1, VZ_OK},     {2, VZ_OK},     {3, VZ_OK},
      {0x100, VZ_OK}, {0x101, VZ_OK}, {0x102, VZ_OK}, {0x103, VZ_OK},
      {4, VZ_ERROR_BAD_ROTATION},
      {0x104, VZ_ERROR_BAD_ROTATION},
      {0x200, VZ_ERROR_BAD_ROTATION},
      {0x300, VZ_ERROR_BAD_ROTATION},
      {0x180, VZ_ERROR_BAD_ROTATION},
      {0x10100, VZ_ERROR_BAD_ROTATION},
      {-1, VZ_ERROR_BAD_ROTATION},
      {-0x100, VZ_ERROR_BAD_ROTATION},
      {static_cast<std::int32_t>(0x80000100u), VZ_ERROR_BAD_ROTATION},
  };
  fake::SetMilliseconds(kStart);
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, "cam", 3, 1, &layout, 0), VZ_OK);
  std::uint32_t taken = 0;
  for (const Code& code : codes) {
    SCOPED_TRACE("rotation " + std::to_string(code.rotation));
    StridedFrame made = MakeI420(16, 8, 2, code.rotation);
    fake::ClearJournal();
    EXPECT_EQ(vz_draw_frame(view, "cam", 3, 1, &made.frame), code.expected);
    if (code.expected == VZ_OK) {
      ++taken;
    } else {
      EXPECT_TRUE(fake::Calls().empty());
    }
    EXPECT_EQ(ReadStats(view).frames_taken, taken);
    EXPECT_EQ(ReadStats(view).frames_dropped, 0u);
  }
}

// --- struct_size ---------------------------------------------------------------

using CStatsRecords = CViewTest;

// A host's record of any size from 4 up: the first struct_size bytes written,
// struct_size itself untouched, nothing past the record's own fields.
TEST_F(CStatsRecords, OnlyTheBytesTheHostKnowsAreWritten) {
  fake::SetMilliseconds(kStart);
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, "cam", 3, 1, &layout, 0), VZ_OK);
  StridedFrame made = MakeI420(64, 48, 4);
  ASSERT_EQ(vz_draw_frame(view, "cam", 3, 1, &made.frame), VZ_OK);
  const vz_stats full = ReadStats(view);
  const vz_subview_stats full_subview = ReadSubviewStats(view, "cam");
  ASSERT_EQ(full.frames_taken, 1u);
  ASSERT_EQ(full_subview.last_shown_frame, 1u);

  constexpr std::size_t kSlack = 16;  // bytes a later version might add
  for (std::uint32_t size = 4; size <= sizeof(vz_stats) + kSlack; ++size) {
    SCOPED_TRACE("struct_size " + std::to_string(size));
    unsigned char bytes[sizeof(vz_stats) + kSlack];
    std::memset(bytes, 0xCC, sizeof bytes);
    std::memcpy(bytes, &size, sizeof size);
    ASSERT_EQ(vz_get_stats(view, reinterpret_cast<vz_stats*>(bytes)), VZ_OK);
    std::uint32_t size_after = 0;
    std::memcpy(&size_after, bytes, sizeof size_after);
    EXPECT_EQ(size_after, size);
    const auto* expected = reinterpret_cast<const unsigned char*>(&full);
    for (std::size_t i = 4; i < sizeof bytes; ++i) {
      const bool written = i < size && i < sizeof(vz_stats);
      ASSERT_EQ(bytes[i], written ? expected[i] : 0xCC) << "byte " << i;
    }
  }
  for (std::uint32_t size = 4; size <= sizeof(vz_subview_stats) + kSlack;
       ++size) {
    SCOPED_TRACE("sub-view struct_size " + std::to_string(size));
    unsigned char bytes[sizeof(vz_subview_stats) + kSlack];
    std::memset(bytes, 0xCC, sizeof bytes);
    std::memcpy(bytes, &size, sizeof size);
    ASSERT_EQ(vz_get_subview_stats(view, "cam", 3, 1,
                                   reinterpret_cast<vz_subview_stats*>(bytes)),
              VZ_OK);
    const auto* expected = reinterpret_cast<const unsigned char*>(&full_subview);
    for (std::size_t i = 4; i < sizeof bytes; ++i) {
      const bool written = i < size && i < sizeof(vz_subview_stats);
      ASSERT_EQ(bytes[i], written ? expected[i] : 0xCC) << "byte " << i;
    }
  }
  // A 1.0-era caller's view of a huge struct_size: still only the fields.
  vz_stats huge{};
  huge.struct_size = 0xFFFFFFFFu;
  ASSERT_EQ(vz_get_stats(view, &huge), VZ_OK);
  EXPECT_EQ(huge.frames_taken, 1u);
  EXPECT_EQ(huge.struct_size, 0xFFFFFFFFu);
}

// --- Counts along call sequences -------------------------------------------------

// One step of a sequence on a view with sub-views "a" (left) and "b"
// (right), Fill, and a 640 x 480 window.
struct Step {
  enum Kind {
    kFrame,        // vz_draw_frame to `key`
    kPoll,         // vz_poll; `next_ms` is what it must answer
    kRefresh,      // vz_refresh
    kFailPresent,  // the next Present answers E_FAIL
    kRefuseLock,   // the next LockRect answers D3DERR_WASSTILLDRAWING
    kFailCreate,   // CreateDevice fails until kHeal
    kHeal,         // every scripted failure ends
    kDetach,       // vz_attach_window(null)
    kAttach,       // the window attached again
    kRemove,       // vz_remove_subview(key), no refresh
    kAdd,          // vz_set_subview(key), no refresh
  };
  Kind kind;
  std::uint64_t ms;  // the clock before the step
  const char* key;
  vz_result expected;
  std::int32_t next_ms;
};

struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
  vz_stats view;
  vz_subview_stats a;
  vz_subview_stats b;
};

Step Frame(std::uint64_t ms, const char* key, vz_result expected = VZ_OK) {
  return Step{Step::kFrame, ms, key, expected, 0};
}
Step Poll(std::uint64_t ms, std::int32_t next_ms, vz_result expected = VZ_OK) {
  return Step{Step::kPoll, ms, "", expected, next_ms};
}
Step Do(Step::Kind kind, std::uint64_t ms = 0, const char* key = "",
        vz_result expected = VZ_OK) {
  return Step{kind, ms, key, expected, 0};
}

// vz_stats and vz_subview_stats as braced lists, struct_size left 0.
vz_stats V(std::uint32_t taken, std::uint32_t dropped, std::uint32_t replaced,
           std::uint32_t passes, std::uint32_t presents_failed,
           std::uint32_t devices, std::uint32_t device_failures,
           std::uint32_t busy, std::uint32_t last_present) {
  return vz_stats{0,      taken,           dropped, replaced, passes,
                  presents_failed, devices, device_failures, busy,
                  last_present,    0};
}
vz_subview_stats S(std::uint32_t taken, std::uint32_t shown,
                   std::uint32_t replaced, std::uint32_t last_shown) {
  return vz_subview_stats{0, taken, shown, replaced, last_shown};
}

using CStatsSequences = CViewTest;

// The frame path's schedule, as the view keeps it: the first pass anchors
// its slot 12 ms before its reading (a stream that starts is behind); the
// next is due 33 ms after the slot.
TEST_F(CStatsSequences, CountsAfterKnownSequences) {
  constexpr std::uint64_t t = kStart;
  const SequenceCase cases[] = {
      {"one frame, shown by its own pass",
       {Frame(t, "a")},
       V(1, 0, 0, 1, 0, 1, 0, 0, t), S(1, 1, 0, 1), S(0, 0, 0, 0)},
      {"a burst: the middle frame is replaced unshown, the poll shows the last",
       {Frame(t, "a"), Frame(t + 5, "a"), Frame(t + 10, "a"),
        Poll(t + 15, 6), Poll(t + 21, -1), Poll(t + 30, -1)},
       V(3, 0, 1, 2, 0, 1, 0, 0, t + 21), S(3, 2, 1, 3), S(0, 0, 0, 0)},
      {"two streams: one pass shows both",
       {Frame(t, "a"), Frame(t + 10, "b"), Frame(t + 20, "a"),
        Frame(t + 30, "b")},
       V(4, 0, 1, 2, 0, 1, 0, 0, t + 30), S(2, 2, 0, 2), S(2, 1, 1, 2)},
      {"a refresh shows what the schedule held back, and is no frame pass",
       {Frame(t, "a"), Frame(t + 10, "a"), Do(Step::kRefresh, t + 11),
        Poll(t + 12, -1), Frame(t + 15, "a"), Poll(t + 15, 6)},
       V(3, 0, 0, 2, 0, 1, 0, 0, t + 11), S(3, 2, 0, 2), S(0, 0, 0, 0)},
      {"a failed Present shows nothing (and says so); the refresh after it does",
       {Do(Step::kFailPresent), Frame(t, "a", VZ_ERROR_NO_DEVICE),
        Do(Step::kRefresh, t + 50)},
       V(1, 0, 0, 1, 1, 1, 0, 0, t + 50), S(1, 1, 0, 1), S(0, 0, 0, 0)},
      {"a refused lock is counted and the pass still shows the frame",
       {Frame(t, "a"), Do(Step::kRefuseLock), Frame(t + 40, "a")},
       V(2, 0, 0, 2, 0, 1, 0, 1, t + 40), S(2, 2, 0, 2), S(0, 0, 0, 0)},
      // The frame is kept without a pass; the poll at t + 1 takes the slot
      // (t - 11) though it cannot draw, so the next is due at t + 22.
      {"no window: kept, not drawn; shown by the poll after attaching",
       {Do(Step::kDetach), Frame(t, "a", VZ_ERROR_NO_DEVICE),
        Poll(t + 1, 0, VZ_ERROR_NO_DEVICE), Do(Step::kAttach, t + 2),
        Poll(t + 2, 0, VZ_ERROR_NO_DEVICE), Poll(t + 22, -1)},
       V(1, 0, 0, 1, 0, 1, 1, 0, t + 22), S(1, 1, 0, 1), S(0, 0, 0, 0)},
      {"creation fails: the frame kept then shows with the first pass after",
       {Do(Step::kFailCreate), Frame(t, "a", VZ_ERROR_NO_DEVICE),
        Do(Step::kHeal), Frame(t + 1500, "b")},
       V(2, 0, 0, 1, 0, 1, 1, 0, t + 1500), S(1, 1, 0, 1), S(1, 1, 0, 1)},
      {"creation fails: a frame kept then and replaced before the retry",
       {Do(Step::kFailCreate), Frame(t, "a", VZ_ERROR_NO_DEVICE),
        Frame(t + 40, "a", VZ_ERROR_NO_DEVICE), Do(Step::kHeal),
        Frame(t + 1500, "b")},
       V(3, 0, 1, 1, 0, 1, 1, 0, t + 1500), S(2, 1, 1, 2), S(1, 1, 0, 1)},
      {"a sub-view removed and added again counts from zero",
       {Frame(t, "a"), Frame(t + 5, "a"), Do(Step::kRemove, 0, "a"),
        Do(Step::kAdd, 0, "a"), Frame(t + 100, "a")},
       V(3, 0, 0, 2, 0, 1, 0, 0, t + 100), S(1, 1, 0, 1), S(0, 0, 0, 0)},
  };
  const vz_layout layouts[2] = {CLayout(0, 0, 320, 240), CLayout(320, 0, 320, 240)};
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    fake::SetMilliseconds(kStart);
    ASSERT_EQ(vz_set_subview(view, "a", 1, 1, &layouts[0], 0), VZ_OK);
    ASSERT_EQ(vz_set_subview(view, "b", 1, 1, &layouts[1], 0), VZ_OK);
    StridedFrame made = MakeI420(64, 48, 4);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      if (step.ms != 0) fake::SetMilliseconds(step.ms);
      const auto key_length = static_cast<std::uint32_t>(std::strlen(step.key));
      switch (step.kind) {
        case Step::kFrame:
          EXPECT_EQ(vz_draw_frame(view, step.key, key_length, 1, &made.frame),
                    step.expected);
          break;
        case Step::kPoll: {
          std::int32_t next_ms = 99;
          EXPECT_EQ(vz_poll(view, &next_ms), step.expected);
          if (step.expected == VZ_ERROR_NO_DEVICE) {
            EXPECT_GE(next_ms, 0) << "the picture still waits";
            EXPECT_LE(next_ms, 33);
          } else {
            EXPECT_EQ(next_ms, step.next_ms);
          }
          break;
        }
        case Step::kRefresh:
          EXPECT_EQ(vz_refresh(view), step.expected);
          break;
        case Step::kFailPresent:
          fake::FailCall("Present", static_cast<int>(fake::CountOf("Present")) + 1);
          break;
        case Step::kRefuseLock:
          fake::FailCall("LockRect", static_cast<int>(fake::CountOf("LockRect")) + 1,
                         D3DERR_WASSTILLDRAWING);
          break;
        case Step::kFailCreate:
          fake::FailAlways("CreateDevice");
          break;
        case Step::kHeal:
          fake::RestartScript();
          break;
        case Step::kDetach:
          EXPECT_EQ(vz_attach_window(view, nullptr), VZ_ERROR_NO_WINDOW);
          break;
        case Step::kAttach:
          EXPECT_EQ(vz_attach_window(view, window), VZ_OK);
          break;
        case Step::kRemove:
          EXPECT_EQ(vz_remove_subview(view, step.key, key_length, 1, 0), VZ_OK);
          break;
        case Step::kAdd:
          EXPECT_EQ(vz_set_subview(view, step.key, key_length, 1, &layouts[0], 0),
                    VZ_OK);
          break;
      }
    }
    EXPECT_EQ(Text(ReadStats(view)), Text(c.view));
    EXPECT_EQ(Text(ReadSubviewStats(view, "a")), Text(c.a));
    EXPECT_EQ(Text(ReadSubviewStats(view, "b")), Text(c.b));
  }
}

// --- vz_poll ----------------------------------------------------------------------

using CPollTest = CViewTest;

// One stream along a hand-worked schedule: what each poll answers and which
// calls present.
TEST_F(CPollTest, AnswersAlongASchedule) {
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, "a", 1, 1, &layout, 0), VZ_OK);
  StridedFrame made = MakeI420(32, 16, 2);
  struct Point {
    std::uint64_t ms;
    bool frame;           // a frame, then a poll; else a poll alone
    std::int32_t next_ms;  // the poll's answer
    std::size_t presents;  // Present calls so far
  };
  constexpr std::uint64_t t = kStart;
  const Point points[] = {
      {t - 50, false, -1, 0},  // nothing taken yet
      {t, true, -1, 1},        // the first frame's pass; slot t - 12
      {t + 10, true, 11, 1},   // held back: due at t + 21
      {t + 15, false, 6, 1},
      {t + 20, false, 1, 1},
      {t + 21, false, -1, 2},  // the poll's pass; slot t + 21
      {t + 30, false, -1, 2},  // nothing waits
      {t + 30, true, 24, 2},   // due at t + 54
      {t + 50, true, 4, 2},    // the frame of t + 30 replaced unshown
      {t + 54, true, -1, 3},   // the frame's own pass (t + 50's replaced
                               // unshown); slot t + 54
      {t + 60, false, -1, 3},
      {t + 87, true, -1, 4},   // on time; slot t + 87
      {t + 100, true, 20, 4},  // due at t + 120
      {t + 500, false, -1, 5}, // late: the poll's pass runs at once; slot t + 488
      {t + 501, true, 20, 5},  // due at t + 521
      {t + 521, false, -1, 6},
  };
  std::uint32_t frames = 0;
  for (const Point& point : points) {
    SCOPED_TRACE("at t + " + std::to_string(static_cast<std::int64_t>(point.ms - t)));
    fake::SetMilliseconds(point.ms);
    if (point.frame) {
      ASSERT_EQ(vz_draw_frame(view, "a", 1, 1, &made.frame), VZ_OK);
      ++frames;
    }
    std::int32_t next_ms = 99;
    ASSERT_EQ(vz_poll(view, &next_ms), VZ_OK);
    EXPECT_EQ(next_ms, point.next_ms);
    EXPECT_EQ(fake::CountOf("Present"), point.presents);
  }
  const vz_subview_stats a = ReadSubviewStats(view, "a");
  EXPECT_EQ(Text(a), Text(S(frames, frames - 2, 2, frames)));
  EXPECT_EQ(ReadStats(view).passes, 6u);
}

// A host that polls after every frame and again when told sees every
// picture shown within 33 ms of its arrival, or replaced by a newer one
// before then, for bursts, pauses and steady streams alike; no poll answers
// outside -1 .. 33, and no second has more than 31 frame-path passes.
TEST_F(CPollTest, APollingHostShowsEveryLastFrameWithin33Ms) {
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, "a", 1, 1, &layout, 0), VZ_OK);
  StridedFrame made = MakeI420(32, 16, 2);
  std::uint32_t state = 12345;  // a fixed linear congruential sequence
  const auto next_gap = [&]() -> std::uint64_t {
    state = state * 1103515245u + 12345u;
    const std::uint32_t pick = (state >> 16) % 10;
    // Mostly a 30 fps stream, with bursts (0-2 ms) and pauses (80-400 ms).
    if (pick < 2) return (state >> 8) % 3;
    if (pick < 3) return 80 + (state >> 4) % 320;
    return 30 + (state >> 12) % 8;
  };
  std::uint64_t now = kStart;
  std::uint64_t next_frame = now;
  std::int64_t timer_at = -1;  // the host's timer, -1 when stopped
  std::uint32_t taken = 0;
  std::uint64_t last_arrival = 0;
  std::vector<std::uint64_t> present_times;
  std::size_t presents_seen = 0;
  for (; now < kStart + 20000; ++now) {
    fake::SetMilliseconds(now);
    bool polled = false;
    std::int32_t next_ms = 0;
    while (now == next_frame) {  // a burst may bring several in one ms
      ASSERT_EQ(vz_draw_frame(view, "a", 1, 1, &made.frame), VZ_OK);
      ++taken;
      last_arrival = now;
      next_frame = now + next_gap();
      ASSERT_EQ(vz_poll(view, &next_ms), VZ_OK);
      polled = true;
    }
    if (!polled && timer_at >= 0 && static_cast<std::uint64_t>(timer_at) <= now) {
      ASSERT_EQ(vz_poll(view, &next_ms), VZ_OK);
      polled = true;
    }
    if (polled) {
      ASSERT_GE(next_ms, -1);
      ASSERT_LE(next_ms, 33);
      timer_at = next_ms < 0 ? -1 : static_cast<std::int64_t>(now) + next_ms;
    }
    for (; presents_seen < fake::CountOf("Present"); ++presents_seen) {
      present_times.push_back(now);
    }
    // The newest frame is on screen 33 ms after it came, whatever followed.
    if (now == last_arrival + 33) {
      const vz_subview_stats a = ReadSubviewStats(view, "a");
      ASSERT_EQ(a.last_shown_frame, a.frames_taken)
          << "frame " << a.frames_taken << " of t + " << (last_arrival - kStart);
    }
    fake::ClearJournal();
    presents_seen = 0;
  }
  const vz_subview_stats a = ReadSubviewStats(view, "a");
  EXPECT_EQ(a.frames_taken, taken);
  EXPECT_EQ(a.frames_shown + a.frames_replaced_unshown, taken - (a.last_shown_frame == taken ? 0 : 1));
  for (std::size_t i = 0; i < present_times.size(); ++i) {
    std::size_t in_second = 0;
    for (std::size_t j = i; j < present_times.size() && present_times[j] < present_times[i] + 1000; ++j) {
      ++in_second;
    }
    ASSERT_LE(in_second, 31u) << "from t + " << (present_times[i] - kStart);
  }
  EXPECT_GT(taken, 300u);
}

// --- Cover and mirror ---------------------------------------------------------------

using CCoverTest = CViewTest;

// The pass stretches the cropped part of the picture onto the whole area.
TEST_F(CCoverTest, StretchesTheCoverSourceOntoTheWholeArea) {
  struct Case {
    const char* name;
    vz_layout layout;
    int width, height, rotation;
    const char* source;       // the source rectangle, as the journal prints it
    const char* destination;
  };
  const Case cases[] = {
      // 320*48 > 64*180: rows cut; 180*64/320 = 36 kept, 6 cut.
      {"4:3 in a 16:9 tile", {VZ_RENDER_COVER, 0, 10, 20, 320, 180, 0}, 64, 48,
       VZ_ROTATE_0, "{0,6,64,42}", "{10,20,330,200}"},
      // The client area, 640 x 480: 640*36 < 64*480: 48 columns kept, 8 cut.
      {"16:9 as the full view", {VZ_RENDER_COVER, 1, 0, 0, 0, 0, 0}, 64, 36,
       VZ_ROTATE_0, "{8,0,56,36}", "{0,0,640,480}"},
      // Turned to 48 x 64: 180*48/320 = 27 rows kept, 18 cut at each end.
      {"a quarter turn in a 16:9 tile", {VZ_RENDER_COVER, 0, 0, 0, 320, 180, 0},
       64, 48, VZ_ROTATE_90 | VZ_MIRROR, "{0,18,48,46}", "{0,0,320,180}"},
      {"equal ratios: the whole picture", {VZ_RENDER_COVER, 0, 5, 5, 128, 96, 0},
       64, 48, VZ_ROTATE_0, "{0,0,64,48}", "{5,5,133,101}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(vz_set_subview(view, "a", 1, 1, &c.layout, 0), VZ_OK);
    StridedFrame made = MakeI420(c.width, c.height, 2, c.rotation);
    ASSERT_EQ(vz_draw_frame(view, "a", 1, 1, &made.frame), VZ_OK);
    fake::ClearJournal();
    ASSERT_EQ(vz_refresh(view), VZ_OK);
    const auto stretches = fake::CallsOf("StretchRect");
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_NE(stretches[0].find(std::string(",") + c.source + ",backbuffer"),
              std::string::npos)
        << stretches[0];
    EXPECT_NE(stretches[0].find(std::string(",") + c.destination + ",2)"),
              std::string::npos)
        << stretches[0];
    // The layout comes back as given: mode 3 is a mode of its own here.
    char key[2];
    std::uint32_t length = 0;
    std::int32_t type = 0;
    vz_layout got{};
    ASSERT_EQ(vz_get_subview(view, 0, key, 2, &length, &type, &got), VZ_OK);
    EXPECT_EQ(got.render_mode, VZ_RENDER_COVER);
  }
  // An area of no pixels draws nothing, and nothing outside it.
  const vz_layout empty{VZ_RENDER_COVER, 0, 10, 10, 0, 100, 0};
  ASSERT_EQ(vz_set_subview(view, "a", 1, 1, &empty, 0), VZ_OK);
  fake::ClearJournal();
  ASSERT_EQ(vz_refresh(view), VZ_OK);
  EXPECT_EQ(fake::CountOf("StretchRect"), 0u);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
}

// I420 mirrored left to right, plane by plane.
std::vector<std::uint8_t> Mirrored(const std::vector<std::uint8_t>& picture,
                                   int width, int height) {
  std::vector<std::uint8_t> out(picture.size());
  std::size_t offset = 0;
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane == 0 ? width : width / 2;
    const int h = plane == 0 ? height : height / 2;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        out[offset + static_cast<std::size_t>(y) * w + x] =
            picture[offset + static_cast<std::size_t>(y) * w + (w - 1 - x)];
      }
    }
    offset += static_cast<std::size_t>(w) * h;
  }
  return out;
}

// I420 turned half round, written out directly: each plane read backwards.
std::vector<std::uint8_t> HalfTurn(const std::vector<std::uint8_t>& picture,
                                   int width, int height) {
  std::vector<std::uint8_t> out(picture.size());
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  const std::size_t counts[3] = {luma, luma / 4, luma / 4};
  std::size_t offset = 0;
  for (const std::size_t count : counts) {
    for (std::size_t i = 0; i < count; ++i) {
      out[offset + i] = picture[offset + count - 1 - i];
    }
    offset += count;
  }
  return out;
}

// The kept picture (what every pass draws from) is the turned one mirrored,
// for every turn and sizes that are no multiple of a vector; the half turn
// also against a plain reversal of every plane.
TEST_F(CCoverTest, MirroredCodesKeepTheTurnedPictureMirrored) {
  const vz_layout layout = CLayout(0, 0, 320, 240);
  ASSERT_EQ(vz_set_subview(view, "a", 1, 1, &layout, 0), VZ_OK);
  const int sizes[][2] = {{2, 2}, {34, 6}, {66, 34}, {130, 18}};
  for (const auto& size : sizes) {
    const int width = size[0], height = size[1];
    const std::vector<std::uint8_t> packed = ReferencePacked(width, height);
    for (int turn = VZ_ROTATE_0; turn <= VZ_ROTATE_270; ++turn) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) +
                   " turn " + std::to_string(turn));
      std::vector<std::uint8_t> turned(packed.size());
      const auto turned_size = quillon::av::ApplyRotation(
          static_cast<std::uint32_t>(turn), packed.data(),
          static_cast<std::uint32_t>(packed.size()), width, height,
          turned.data());
      const int tw = static_cast<int>(turned_size.width);
      const int th = static_cast<int>(turned_size.height);
      StridedFrame made = MakeNv12(width, height, 6, turn | VZ_MIRROR);
      ASSERT_EQ(vz_draw_frame(view, "a", 1, 1, &made.frame), VZ_OK);
      EXPECT_EQ(FirstDifference(Mirrored(turned, tw, th), Kept(0), tw, th), "");
      EXPECT_EQ(Registry().entries()[0].surface_width, turned_size.width);
      if (turn == VZ_ROTATE_FLIP) {
        EXPECT_EQ(FirstDifference(HalfTurn(packed, width, height), Kept(0),
                                  width, height),
                  "");
      }
      // The surface holds it too, as a pass shows it.
      ASSERT_EQ(vz_refresh(view), VZ_OK);
      const auto& entry = Registry().entries()[0];
      EXPECT_TRUE(fake::SurfaceHolds(entry.surface.Get(), entry.frame_bytes.data(),
                                     entry.frame_bytes.size(), turned_size.width,
                                     turned_size.height));
    }
  }
}

}  // namespace
