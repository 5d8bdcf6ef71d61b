// The registry against a plain reference: a scan for every lookup and a
// stable sort of the whole list after every Set, as the registry once was.
// Random sequences of Set, Remove and Clear over a few keys, z_orders with
// ties and full-view flags must leave both with the same entries in the same
// order, and every lookup must find the entry at its place: the same entry,
// at the same address, from the Set that added it to its removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/subview_registry.h"

namespace {

using quillon::av::RenderMode;
using quillon::av::Subview;
using quillon::av::SubviewLayout;
using quillon::av::SubviewRegistry;

struct ModelEntry {
  std::string identifier;
  std::int32_t source_type;
  SubviewLayout layout;
  std::uint32_t tag;  // follows the entry wherever it moves
};

class LinearRegistry {
 public:
  // Answers whether the key was new.
  bool Set(const std::string& identifier, std::int32_t source_type,
           const SubviewLayout& layout, std::uint32_t tag) {
    if (identifier.empty()) return false;
    bool added = false;
    const auto found = Find(identifier, source_type);
    if (found != entries_.end()) {
      found->layout = layout;
      if (layout.full_view) {
        for (ModelEntry& entry : entries_) {
          if (&entry != &*found) entry.layout.full_view = false;
        }
      }
    } else {
      if (layout.full_view) {
        for (ModelEntry& entry : entries_) entry.layout.full_view = false;
      }
      entries_.push_back({identifier, source_type, layout, tag});
      added = true;
    }
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const ModelEntry& a, const ModelEntry& b) {
                       return a.layout.z_order < b.layout.z_order;
                     });
    return added;
  }
  void Remove(const std::string& identifier, std::int32_t source_type) {
    const auto found = Find(identifier, source_type);
    if (found != entries_.end()) entries_.erase(found);
  }
  void Clear() { entries_.clear(); }
  const std::vector<ModelEntry>& entries() const { return entries_; }

 private:
  std::vector<ModelEntry>::iterator Find(const std::string& identifier,
                                         std::int32_t source_type) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const ModelEntry& e) {
      return e.identifier == identifier && e.source_type == source_type;
    });
  }
  std::vector<ModelEntry> entries_;
};

struct Key {
  std::string identifier;
  std::int32_t source_type;
};

std::string Describe(const Key& key) {
  std::string printable;
  for (char c : key.identifier) printable += c == '\0' ? std::string("\\0") : std::string(1, c);
  return "\"" + printable + "\"/" + std::to_string(key.source_type);
}

bool SameLayout(const SubviewLayout& a, const SubviewLayout& b) {
  return a.render_mode == b.render_mode && a.full_view == b.full_view && a.x == b.x &&
         a.y == b.y && a.width == b.width && a.height == b.height && a.z_order == b.z_order;
}

// The first difference between the two, or "" when there is none: entry by
// entry, then every key's lookup.
std::string FirstDifference(const SubviewRegistry& registry, const LinearRegistry& model,
                            const std::vector<Key>& keys) {
  const auto& got = registry.entries();
  const auto& want = model.entries();
  if (got.size() != want.size() || registry.Count() != want.size()) {
    return "count " + std::to_string(got.size()) + ", expected " + std::to_string(want.size());
  }
  // The range's ways in name the same entries.
  std::size_t walked = 0;
  for (const Subview& entry : got) {
    if (&entry != &got[walked] || &entry != &got.at(walked)) {
      return "entry " + std::to_string(walked) + " differs between the ways in";
    }
    ++walked;
  }
  if (walked != got.size() || static_cast<std::size_t>(got.end() - got.begin()) != got.size() ||
      got.empty() != (got.size() == 0) ||
      (!got.empty() && (&got.front() != &got[0] || &got.back() != &got[got.size() - 1]))) {
    return "the range's ends disagree with its size";
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Key got_key{got[i].identifier, got[i].source_type};
    const Key want_key{want[i].identifier, want[i].source_type};
    if (got_key.identifier != want_key.identifier ||
        got_key.source_type != want_key.source_type) {
      return "entry " + std::to_string(i) + " is " + Describe(got_key) + ", expected " +
             Describe(want_key);
    }
    if (!SameLayout(got[i].layout, want[i].layout)) {
      return "entry " + std::to_string(i) + " " + Describe(got_key) + " has another layout (z " +
             std::to_string(got[i].layout.z_order) + " full " +
             std::to_string(got[i].layout.full_view) + ", expected z " +
             std::to_string(want[i].layout.z_order) + " full " +
             std::to_string(want[i].layout.full_view) + ")";
    }
    if (got[i].stats.frames_taken != want[i].tag) {
      return "entry " + std::to_string(i) + " " + Describe(got_key) + " carries another's payload";
    }
  }
  for (const Key& key : keys) {
    const Subview* found = registry.Find(key.identifier, key.source_type);
    const auto at = std::find_if(want.begin(), want.end(), [&](const ModelEntry& e) {
      return e.identifier == key.identifier && e.source_type == key.source_type;
    });
    const Subview* expected =
        at == want.end() ? nullptr : &got[static_cast<std::size_t>(at - want.begin())];
    if (found != expected) return "Find(" + Describe(key) + ") points elsewhere";
    if (registry.Has(key.identifier, key.source_type) != (expected != nullptr)) {
      return "Has(" + Describe(key) + ") is wrong";
    }
  }
  return "";
}

struct Config {
  const char* name;
  int identifiers;   // distinct identifiers, each under three source types
  std::vector<std::uint32_t> z_orders;
  int remove_percent;
  int sequences;
  int steps;
};

TEST(RegistryModelTest, RandomSequencesMatchTheLinearRegistry) {
  const Config configs[] = {
      // Few keys, heavy ties: the stable placement of moved entries.
      {"6 keys, z 0 and 1", 2, {0, 1}, 20, 300, 120},
      // Enough keys for the index to grow and for runs of probes to wrap
      // around and be closed up by removals.
      {"15 keys, 4 z_orders", 5, {0, 1, 2, 0xFFFFFFFFu}, 30, 200, 200},
      {"60 keys, 6 z_orders", 20, {0, 3, 7, 8, 0x80000000u, 0xFFFFFFFFu}, 35, 60, 600},
  };
  for (const Config& config : configs) {
    SCOPED_TRACE(config.name);
    std::vector<Key> keys;
    for (int i = 0; i < config.identifiers; ++i) {
      // Identifiers that are prefixes of each other, and one with a zero byte.
      std::string identifier = i % 4 == 3 ? std::string("k\0", 2) + std::to_string(i)
                                          : std::string(static_cast<std::size_t>(i % 3 + 1), 'k') +
                                                std::to_string(i / 3);
      for (std::int32_t source_type : {0, 1, -1}) keys.push_back({identifier, source_type});
    }
    for (int sequence = 0; sequence < config.sequences; ++sequence) {
      std::mt19937 random(static_cast<std::uint32_t>(sequence));
      const auto pick = [&random](std::size_t n) {
        return static_cast<std::size_t>(random() % n);
      };
      SubviewRegistry registry;
      LinearRegistry model;
      // Where Find first found each key present since.
      std::vector<const Subview*> found_at(keys.size(), nullptr);
      std::uint32_t next_tag = 1;
      std::vector<std::string> history;  // the operations so far
      for (int step = 0; step < config.steps; ++step) {
        const std::size_t roll = pick(100);
        Key key = keys[pick(keys.size())];
        if (pick(40) == 0) key.identifier.clear();
        if (roll < 1) {
          history.push_back("Clear");
          registry.Clear();
          model.Clear();
        } else if (roll < static_cast<std::size_t>(1 + config.remove_percent)) {
          history.push_back("Remove " + Describe(key));
          registry.Remove(key.identifier, key.source_type);
          model.Remove(key.identifier, key.source_type);
        } else {
          const SubviewLayout layout{
              pick(2) == 0 ? RenderMode::Fill : RenderMode::Fit, pick(4) == 0,
              static_cast<std::int32_t>(pick(9)) - 4, static_cast<std::int32_t>(step),
              static_cast<std::uint32_t>(pick(640)), static_cast<std::uint32_t>(pick(480)),
              config.z_orders[pick(config.z_orders.size())]};
          history.push_back("Set " + Describe(key) + " z " + std::to_string(layout.z_order) +
                            (layout.full_view ? " full" : ""));
          const bool valid = registry.Set(key.identifier, key.source_type, layout);
          ASSERT_EQ(valid, !key.identifier.empty());
          if (model.Set(key.identifier, key.source_type, layout, next_tag)) {
            // The counts are the caller's to change: a mark for the new entry.
            Subview* added = registry.Find(key.identifier, key.source_type);
            ASSERT_NE(added, nullptr) << "sequence " << sequence << ", step " << step;
            added->stats.frames_taken = next_tag++;
          }
        }
        std::string difference = FirstDifference(registry, model, keys);
        for (std::size_t k = 0; k < keys.size() && difference.empty(); ++k) {
          const Subview* found = registry.Find(keys[k].identifier, keys[k].source_type);
          if (found != nullptr && found_at[k] != nullptr && found != found_at[k]) {
            difference = "the entry of " + Describe(keys[k]) + " moved in memory";
          }
          found_at[k] = found;
        }
        if (!difference.empty()) {
          std::ostringstream last;
          for (std::size_t i = history.size() > 12 ? history.size() - 12 : 0; i < history.size(); ++i) {
            last << "\n  " << history[i];
          }
          FAIL() << difference << "\nsequence " << sequence << ", step " << step
                 << ", the last operations:" << last.str();
        }
      }
    }
  }
}

}  // namespace
