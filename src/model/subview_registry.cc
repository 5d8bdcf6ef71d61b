#include "model/subview_registry.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

namespace quillon {
namespace av {
namespace {

// Moving entries to their place must not throw halfway.
static_assert(std::is_nothrow_move_constructible<Subview>::value &&
                  std::is_nothrow_move_assignable<Subview>::value,
              "entries move without throwing");

// The key's hash: every byte of the identifier (a zero byte included) and
// the source type, finished with splitmix64's mix so that the low bits,
// which pick the index's place, depend on all of them.
std::size_t HashOf(const std::string& identifier, std::int32_t source_type) {
  std::uint64_t h = std::hash<std::string>()(identifier);
  h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(source_type)) *
       0x9E3779B97F4A7C15ull;
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return static_cast<std::size_t>(h);
}

// Room for one more element, growing geometrically; may throw, and then the
// vector is as it was.
template <typename T>
void ReserveForOneMore(std::vector<T>& v) {
  if (v.size() == v.capacity()) v.reserve(v.size() + std::max<std::size_t>(v.size(), 4));
}

}  // namespace

Subview* SubviewRegistry::Find(const std::string& identifier,
                               std::int32_t source_type) {
  std::size_t position = kNone;
  SlotOf(identifier, source_type, HashOf(identifier, source_type), &position);
  return position == kNone ? nullptr : &entries_[position];
}

const Subview* SubviewRegistry::Find(const std::string& identifier,
                                     std::int32_t source_type) const {
  std::size_t position = kNone;
  SlotOf(identifier, source_type, HashOf(identifier, source_type), &position);
  return position == kNone ? nullptr : &entries_[position];
}

bool SubviewRegistry::Set(const std::string& identifier,
                          std::int32_t source_type,
                          const SubviewLayout& layout) {
  if (identifier.empty()) return false;
  const std::size_t hash = HashOf(identifier, source_type);
  std::size_t found = kNone;
  const std::size_t slot = SlotOf(identifier, source_type, hash, &found);
  if (slot != kNone) {
    Update(found, slot, layout);
  } else {
    Add(identifier, source_type, hash, layout);
  }
  return true;
}

void SubviewRegistry::Remove(const std::string& identifier,
                             std::int32_t source_type) {
  std::size_t found = kNone;
  const std::size_t slot =
      SlotOf(identifier, source_type, HashOf(identifier, source_type), &found);
  if (slot == kNone) return;
  if (has_full_view_ && full_view_.tie_rank == places_[found].tie_rank) {
    has_full_view_ = false;
  }
  Unindex(slot);
  // The others close up in their order; the entry, now last, is destroyed.
  MoveEntry(found, entries_.size() - 1);
  entries_.pop_back();
  places_.pop_back();
}

void SubviewRegistry::Clear() {
  // vector::clear destroys back to front; the entries go first to last.
  for (Subview& entry : entries_) entry = Subview();
  entries_.clear();
  places_.clear();
  std::fill(slots_.begin(), slots_.end(), Slot{0, 0, 0});
  has_full_view_ = false;
}

bool SubviewRegistry::Has(const std::string& identifier,
                          std::int32_t source_type) const {
  return Find(identifier, source_type) != nullptr;
}

bool SubviewRegistry::At(std::uint32_t index, std::string* identifier,
                         std::int32_t* source_type,
                         SubviewLayout* layout) const {
  if (index >= entries_.size()) return false;
  if (identifier == nullptr || source_type == nullptr || layout == nullptr) {
    return false;
  }
  const Subview& entry = entries_[index];
  *identifier = entry.identifier;
  *source_type = entry.source_type;
  *layout = entry.layout;
  return true;
}

void SubviewRegistry::Update(std::size_t position, std::size_t slot,
                             const SubviewLayout& layout) noexcept {
  const Place old_place = places_[position];
  const bool held = has_full_view_ && full_view_.tie_rank == old_place.tie_rank;
  if (layout.full_view && has_full_view_ && !held) {
    entries_[PositionOf(full_view_)].layout.full_view = false;
  }
  entries_[position].layout = layout;
  // Where a stable sort puts it: the entries of the new z_order all stand on
  // one side of it, so it goes before them when its z_order grew and after
  // them when it shrank.
  Place place = old_place;
  std::size_t to = position;
  const Place* const places = places_.data();
  if (layout.z_order > old_place.z_order) {
    place = Place{layout.z_order, --last_rank_before_};
    to = static_cast<std::size_t>(
             std::lower_bound(places + position + 1, places + places_.size(), place, Before) -
             places) -
         1;
  } else if (layout.z_order < old_place.z_order) {
    place = Place{layout.z_order, ++last_rank_after_};
    to = static_cast<std::size_t>(std::lower_bound(places, places + position, place, Before) -
                                  places);
  }
  places_[position] = place;
  slots_[slot].z_order = place.z_order;
  slots_[slot].tie_rank = place.tie_rank;
  MoveEntry(position, to);
  if (layout.full_view) {
    has_full_view_ = true;
    full_view_ = place;
  } else if (held) {
    has_full_view_ = false;
  }
}

void SubviewRegistry::Add(const std::string& identifier, std::int32_t source_type,
                          std::size_t hash, const SubviewLayout& layout) {
  // Whatever can throw (the identifier's copy, the growth of the three
  // vectors) comes before the first change: a failed add leaves the registry
  // as it was. The copy is the library's own; the caller's string stays the
  // caller's.
  Subview added;
  added.identifier = identifier;
  added.source_type = source_type;
  added.layout = layout;
  ReserveForOneMore(places_);
  ReserveIndexForOneMore();
  entries_.push_back(std::move(added));
  if (layout.full_view && has_full_view_) {
    entries_[PositionOf(full_view_)].layout.full_view = false;
  }
  // After every entry of its z_order, as a stable sort leaves it.
  const Place place{layout.z_order, ++last_rank_after_};
  const std::size_t to = static_cast<std::size_t>(
      std::lower_bound(places_.begin(), places_.end(), place, Before) - places_.begin());
  places_.push_back(place);
  Index(hash, place);
  if (layout.full_view) {
    has_full_view_ = true;
    full_view_ = place;
  }
  MoveEntry(entries_.size() - 1, to);
}

bool SubviewRegistry::Before(const Place& a, const Place& b) {
  return a.z_order != b.z_order ? a.z_order < b.z_order : a.tie_rank < b.tie_rank;
}

// The one way to look a key up. std::string compares length and every byte,
// a zero byte included.
std::size_t SubviewRegistry::SlotOf(const std::string& identifier,
                                    std::int32_t source_type, std::size_t hash,
                                    std::size_t* position) const {
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask; slots_[s].tie_rank != 0; s = (s + 1) & mask) {
    if (slots_[s].hash != hash) continue;
    const std::size_t at = PositionOf(Place{slots_[s].z_order, slots_[s].tie_rank});
    const Subview& entry = entries_[at];
    if (entry.source_type == source_type && entry.identifier == identifier) {
      *position = at;
      return s;
    }
  }
  return kNone;
}

std::size_t SubviewRegistry::PositionOf(const Place& place) const {
  return static_cast<std::size_t>(
      std::lower_bound(places_.begin(), places_.end(), place, Before) - places_.begin());
}

void SubviewRegistry::ReserveIndexForOneMore() {
  if (2 * (entries_.size() + 1) <= slots_.size()) return;
  // Half used before, so twice the places suffice.
  std::vector<Slot> grown(slots_.empty() ? 16 : 2 * slots_.size(), Slot{0, 0, 0});
  grown.swap(slots_);
  for (const Slot& slot : grown) {
    if (slot.tie_rank != 0) Index(slot.hash, Place{slot.z_order, slot.tie_rank});
  }
}

void SubviewRegistry::Index(std::size_t hash, const Place& place) noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = hash & mask;
  while (slots_[s].tie_rank != 0) s = (s + 1) & mask;
  slots_[s] = Slot{hash, place.tie_rank, place.z_order};
}

// Backward-shift deletion, which leaves no tombstones: each key after the
// hole in its run moves into it when the hole lies on its probe path, that
// is, no nearer its own home place than the key itself.
void SubviewRegistry::Unindex(std::size_t slot) noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t s = (hole + 1) & mask; slots_[s].tie_rank != 0; s = (s + 1) & mask) {
    const std::size_t home = slots_[s].hash & mask;
    if (((s - home) & mask) >= ((s - hole) & mask)) {
      slots_[hole] = slots_[s];
      hole = s;
    }
  }
  slots_[hole] = Slot{0, 0, 0};
}

void SubviewRegistry::MoveEntry(std::size_t from, std::size_t to) noexcept {
  if (from == to) return;
  Subview* const entries = entries_.data();
  Place* const places = places_.data();
  Subview moving = std::move(entries_[from]);
  const Place place = places_[from];
  if (from < to) {
    std::move(entries + from + 1, entries + to + 1, entries + from);
    std::copy(places + from + 1, places + to + 1, places + from);
  } else {
    std::move_backward(entries + to, entries + from, entries + from + 1);
    std::copy_backward(places + to, places + from, places + from + 1);
  }
  entries_[to] = std::move(moving);
  places_[to] = place;
}

}  // namespace av
}  // namespace quillon
