// The sub-view registry as the host sees it through the view: ordering,
// keys, exclusive full view, reading back, and the references it holds.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using namespace testing_support;

class RegistryTest : public ViewTest {
 protected:
  // Identifiers in registry order.
  std::vector<std::string> Order() {
    std::vector<std::string> order;
    for (const auto& entry : impl().subviews().entries()) {
      order.push_back(entry.identifier + "/" + std::to_string(entry.source_type));
    }
    return order;
  }
  std::vector<bool> FullViewFlags() {
    std::vector<bool> flags;
    for (const auto& entry : impl().subviews().entries()) {
      flags.push_back(entry.layout.full_view);
    }
    return flags;
  }
  void Set(const std::string& id, std::uint32_t z, bool full_view = false,
           bool refresh = false) {
    const SubviewLayout layout =
        Layout(0, 0, 64, 48, z, RenderMode::Fill, full_view);
    view->SetSubview(id, 0, &layout, refresh);
  }
  // Gives the sub-view a surface and a frame through the frame path.
  void Feed(const std::string& id, std::uint8_t seed = 0) {
    const auto bytes = Picture(4, 4, seed);
    const VideoFrame frame = Frame(id, 0, 4, 4, bytes);
    view->DrawFrame(&frame);
  }
};

TEST_F(RegistryTest, SortsByZOrderStablyAsUnsigned) {
  Set("first5", 5);
  Set("one", 1);
  Set("second5", 5);
  EXPECT_EQ(Order(), (std::vector<std::string>{"one/0", "first5/0", "second5/0"}));

  std::string id;
  std::int32_t source_type = -1;
  SubviewLayout layout{};
  ASSERT_TRUE(view->GetSubviewAt(0, &id, &source_type, &layout));
  EXPECT_EQ(id, "one");

  // 0xFFFFFFFF is the largest value, not -1.
  Set("top", 0xFFFFFFFFu);
  Set("zero", 0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"zero/0", "one/0", "first5/0",
                                               "second5/0", "top/0"}));
}

// Past 16 entries std::sort stops being an insertion sort and would reorder
// ties: 40 entries on three z_orders keep their order of arrival within each.
TEST_F(RegistryTest, ManyTiedEntriesKeepTheirOrder) {
  std::vector<std::string> expected[3];
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t z = static_cast<std::uint32_t>((i * 7) % 3);
    const std::string id = "s" + std::to_string(i);
    Set(id, z);
    expected[z].push_back(id + "/0");
  }
  // An update that keeps its z_order keeps its place among 13 or 14 ties.
  Set("s20", (20 * 7) % 3);
  std::vector<std::string> all;
  for (const auto& group : expected) all.insert(all.end(), group.begin(), group.end());
  EXPECT_EQ(Order(), all);
}

TEST_F(RegistryTest, UpdatePlacesEntryByItsFormerPosition) {
  Set("a", 1);
  Set("b", 2);
  Set("c", 3);
  Set("d", 2);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a/0", "b/0", "d/0", "c/0"}));
  // Same z_order: keeps its place.
  Set("b", 2);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a/0", "b/0", "d/0", "c/0"}));
  // Moves among the 2s by where it stood: a stood before b and d.
  Set("a", 2);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a/0", "b/0", "d/0", "c/0"}));
  // c stood after both 2s, so it stays after them.
  Set("c", 2);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a/0", "b/0", "d/0", "c/0"}));
  Set("a", 9);
  EXPECT_EQ(Order(), (std::vector<std::string>{"b/0", "d/0", "c/0", "a/0"}));
  EXPECT_EQ(view->GetSubviewCount(), 4);
}

TEST_F(RegistryTest, FullViewIsExclusive) {
  Set("a", 1);
  Set("b", 2, /*full_view=*/true);
  EXPECT_EQ(FullViewFlags(), (std::vector<bool>{false, true}));
  // An existing key given the flag takes it from the other.
  Set("a", 1, true);
  EXPECT_EQ(FullViewFlags(), (std::vector<bool>{true, false}));
  // Cleared again: nobody has it.
  Set("a", 1, false);
  EXPECT_EQ(FullViewFlags(), (std::vector<bool>{false, false}));
  // Clearing it on another key leaves the holder alone.
  Set("b", 2, true);
  Set("a", 1, false);
  EXPECT_EQ(FullViewFlags(), (std::vector<bool>{false, true}));
  // A new key with the flag clears every existing entry and keeps its own.
  Set("c", 0, true);
  EXPECT_EQ(Order(), (std::vector<std::string>{"c/0", "a/0", "b/0"}));
  EXPECT_EQ(FullViewFlags(), (std::vector<bool>{true, false, false}));
}

TEST_F(RegistryTest, KeysCompareByLengthBytesAndSourceType) {
  const std::string with_zero("ab\0c", 4);
  struct Case {
    std::string identifier;
    std::int32_t source_type;
  };
  const std::vector<Case> cases = {
      {"alice", 1}, {"Alice", 1}, {"alice", 0}, {"alice", 2},
      {"ab", 1},    {"abc", 1},   {with_zero, 1}, {std::string("ab\0d", 4), 1},
      {std::string("ab\0", 3), 1},
  };
  const SubviewLayout layout = Layout(0, 0, 10, 10);
  for (const Case& c : cases) view->SetSubview(c.identifier, c.source_type, &layout, false);
  EXPECT_EQ(view->GetSubviewCount(), static_cast<std::int32_t>(cases.size()));
  for (const Case& c : cases) {
    EXPECT_TRUE(view->HasSubview(c.identifier, c.source_type)) << c.identifier;
  }
  EXPECT_FALSE(view->HasSubview("ali", 1));
  EXPECT_FALSE(view->HasSubview("alice", 3));
  EXPECT_FALSE(view->HasSubview(std::string("abc\0", 4), 1));
  EXPECT_FALSE(view->HasSubview(std::string("ab\0cd", 5), 1));

  view->RemoveSubview(with_zero, 1, false);
  EXPECT_FALSE(view->HasSubview(with_zero, 1));
  EXPECT_TRUE(view->HasSubview("ab", 1));
  EXPECT_TRUE(view->HasSubview(std::string("ab\0d", 4), 1));
}

// The identifier passed by value stays the host's: the entry keeps its own
// copy, so the library never frees a block the host allocated.
TEST_F(RegistryTest, TheEntryCopiesTheIdentifierItIsGiven) {
  std::string identifier = "an identifier longer than any small-string buffer";
  const char* host_block = identifier.data();
  const SubviewLayout layout = Layout(0, 0, 10, 10);
  view->SetSubview(std::move(identifier), 0, &layout, false);
  ASSERT_EQ(view->GetSubviewCount(), 1);
  EXPECT_EQ(Entry(0).identifier, "an identifier longer than any small-string buffer");
  EXPECT_NE(Entry(0).identifier.data(), host_block);
}

TEST_F(RegistryTest, EmptyIdentifierAndNullLayoutDoNothing) {
  const SubviewLayout layout = Layout(0, 0, 10, 10);
  view->AttachWindow(window);
  fake::ClearJournal();
  view->SetSubview("", 0, &layout, true);
  view->SetSubview("x", 0, nullptr, true);
  view->RemoveSubview("", 0, true);
  EXPECT_EQ(view->GetSubviewCount(), 0);
  EXPECT_FALSE(view->HasSubview("", 0));
  EXPECT_TRUE(fake::Journal().empty()) << "no pass, no platform call";
}

TEST_F(RegistryTest, RefreshRunsOnePassEvenWhenNothingMatched) {
  view->AttachWindow(window);
  view->RemoveSubview("nobody", 0, true);
  EXPECT_EQ(fake::CountOf("Present"), 1u);
  view->RemoveAllSubviews(true);
  EXPECT_EQ(fake::CountOf("Present"), 2u);
  view->RemoveSubview("nobody", 0, false);
  view->RemoveAllSubviews(false);
  EXPECT_EQ(fake::CountOf("Present"), 2u);
}

TEST_F(RegistryTest, GetSubviewAtWritesEverythingOrNothing) {
  SubviewLayout layout = Layout(-5, 7, 320, 240, 3, static_cast<RenderMode>(7), true);
  view->SetSubview("cam", 42, &layout, false);

  std::string id = "untouched";
  std::int32_t source_type = -9;
  SubviewLayout out = Layout(1, 2, 3, 4, 5, RenderMode::Fit, false);
  const SubviewLayout before = out;
  for (std::uint32_t index : {1u, 2u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(view->GetSubviewAt(index, &id, &source_type, &out)) << index;
  }
  EXPECT_EQ(id, "untouched");
  EXPECT_EQ(source_type, -9);
  EXPECT_EQ(out.render_mode, before.render_mode);
  EXPECT_EQ(out.full_view, before.full_view);
  EXPECT_EQ(out.x, before.x);
  EXPECT_EQ(out.y, before.y);
  EXPECT_EQ(out.width, before.width);
  EXPECT_EQ(out.height, before.height);
  EXPECT_EQ(out.z_order, before.z_order);

  // A null output makes the call write nothing at all.
  EXPECT_FALSE(view->GetSubviewAt(0, nullptr, &source_type, &out));
  EXPECT_FALSE(view->GetSubviewAt(0, &id, nullptr, &out));
  EXPECT_FALSE(view->GetSubviewAt(0, &id, &source_type, nullptr));
  EXPECT_EQ(id, "untouched");
  EXPECT_EQ(source_type, -9);

  ASSERT_TRUE(view->GetSubviewAt(0, &id, &source_type, &out));
  EXPECT_EQ(id, "cam");
  EXPECT_EQ(source_type, 42);
  EXPECT_EQ(static_cast<int>(out.render_mode), 7);
  EXPECT_TRUE(out.full_view);
  EXPECT_EQ(out.x, -5);
  EXPECT_EQ(out.y, 7);
  EXPECT_EQ(out.width, 320u);
  EXPECT_EQ(out.height, 240u);
  EXPECT_EQ(out.z_order, 3u);
}

TEST_F(RegistryTest, UpdateKeepsSurfaceAndFrame) {
  view->AttachWindow(window);
  Set("a", 1);
  Feed("a");
  IDirect3DSurface9* surface = Entry(0).surface.Get();
  ASSERT_NE(surface, nullptr);
  const auto bytes = Entry(0).frame_bytes;

  const SubviewLayout moved = Layout(100, 50, 32, 32, 4, RenderMode::Fit);
  view->SetSubview("a", 0, &moved, false);
  EXPECT_EQ(view->GetSubviewCount(), 1);
  EXPECT_EQ(Entry(0).surface.Get(), surface);
  EXPECT_EQ(Entry(0).frame_bytes, bytes);
  EXPECT_EQ(Entry(0).surface_width, 4u);
  EXPECT_EQ(Entry(0).layout.x, 100);
  EXPECT_EQ(Entry(0).layout.render_mode, RenderMode::Fit);
  EXPECT_EQ(fake::ReferencesOf(surface), 1u);
}

TEST_F(RegistryTest, RemovingTheMiddleKeepsTheOthersWithOneReferenceEach) {
  view->AttachWindow(window);
  Set("a", 1);
  Set("b", 2);
  Set("c", 3);
  Feed("a", 1);
  Feed("b", 2);
  Feed("c", 3);
  IDirect3DSurface9* a = Entry(0).surface.Get();
  IDirect3DSurface9* c = Entry(2).surface.Get();
  const auto c_bytes = Entry(2).frame_bytes;
  const std::string b_name = fake::NameOf(Entry(1).surface.Get());

  view->RemoveSubview("b", 0, false);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a/0", "c/0"}));
  EXPECT_EQ(Entry(0).surface.Get(), a);
  EXPECT_EQ(Entry(1).surface.Get(), c);
  EXPECT_EQ(Entry(1).frame_bytes, c_bytes);
  EXPECT_EQ(fake::ReferencesOf(a), 1u);
  EXPECT_EQ(fake::ReferencesOf(c), 1u);
  for (const auto& object : fake::LiveObjects()) EXPECT_NE(object.name, b_name);
}

TEST_F(RegistryTest, ReleaseResourcesKeepsAllButTheReferences) {
  view->AttachWindow(window);
  view->SetBackgroundColor(0x00123456);
  Set("a", 1, true);
  Set("b", 2);
  Feed("a", 1);
  Feed("b", 2);
  const auto a_bytes = Entry(0).frame_bytes;

  view->ReleaseResources();
  EXPECT_EQ(fake::LiveCount(), 0u);
  EXPECT_EQ(impl().d3d(), nullptr);
  EXPECT_EQ(impl().device(), nullptr);
  EXPECT_EQ(view->GetSubviewCount(), 2);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a/0", "b/0"}));
  EXPECT_EQ(Entry(0).surface.Get(), nullptr);
  EXPECT_EQ(Entry(0).surface_width, 4u);
  EXPECT_EQ(Entry(0).surface_height, 4u);
  EXPECT_EQ(Entry(0).frame_bytes, a_bytes);
  EXPECT_TRUE(Entry(0).layout.full_view);
  EXPECT_EQ(impl().window(), window);
  EXPECT_EQ(impl().background_color(), 0x00123456u);

  fake::ClearJournal();
  view->ReleaseResources();
  EXPECT_TRUE(fake::Journal().empty());
  EXPECT_EQ(view->GetSubviewCount(), 2);
}

// Every way the view gives its objects back does so in one order: each
// surface, then the device (which gives back its back buffer), then the
// Direct3D object.
TEST_F(RegistryTest, ObjectsGoBackSurfacesThenDeviceThenDirect3D) {
  struct Case {
    const char* name;
    std::function<void()> give_back;
  };
  const Case cases[] = {
      {"Destroy", [this] { DestroyView(); }},
      {"ReleaseResources", [this] { view->ReleaseResources(); }},
      // A device that lasted and must now be reset is thrown away and made
      // anew at once.
      {"a rebuild",
       [this] {
         fake::SetMilliseconds(600000);
         fake::QueueCooperativeLevel(D3DERR_DEVICENOTRESET);
         view->RemoveSubview("nobody", 0, true);
         EXPECT_NE(impl().device(), nullptr) << "made anew";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (view != nullptr) DestroyView();
    view = AVAPI_CreateInstance();  // whose first frame draws at once
    ASSERT_NE(view, nullptr);
    view->AttachWindow(window);
    Set("a", 1);
    Set("b", 2);
    Feed("a");
    Feed("b");
    const std::string a = fake::NameOf(Entry(0).surface.Get());
    const std::string b = fake::NameOf(Entry(1).surface.Get());
    const std::string device = fake::NameOf(impl().device());
    const std::string d3d = fake::NameOf(impl().d3d());
    std::string back_buffer;
    for (const auto& object : fake::LiveObjects()) {
      if (object.name.rfind("backbuffer", 0) == 0) back_buffer = object.name;
    }
    ASSERT_FALSE(back_buffer.empty()) << "the frames drew";
    const std::vector<std::string> olds = {a, b, device, back_buffer, d3d};
    fake::ClearJournal();
    c.give_back();
    // The releases of these objects, in the order they came.
    std::vector<std::string> releases;
    for (const std::string& line : fake::Journal()) {
      for (const std::string& name : olds) {
        if (line == "Release(" + name + ")") releases.push_back(line);
      }
    }
    EXPECT_EQ(releases, (std::vector<std::string>{"Release(" + a + ")", "Release(" + b + ")",
                                                  "Release(" + device + ")",
                                                  "Release(" + back_buffer + ")",
                                                  "Release(" + d3d + ")"}));
  }
}

TEST_F(RegistryTest, RemoveAllDestroysFirstToLast) {
  view->AttachWindow(window);
  Set("a", 1);
  Set("b", 2);
  Feed("a");
  Feed("b");
  const std::string a = fake::NameOf(Entry(0).surface.Get());
  const std::string b = fake::NameOf(Entry(1).surface.Get());
  fake::ClearJournal();
  view->RemoveAllSubviews(false);
  EXPECT_EQ(fake::Journal(),
            (std::vector<std::string>{"Release(" + a + ")", "Release(" + b + ")"}));
  EXPECT_EQ(view->GetSubviewCount(), 0);
}

}  // namespace
