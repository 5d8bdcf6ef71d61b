// SubviewRegistry: the view's sub-views, unique by key and kept in ascending
// z_order (stable), which is also the drawing order. An index by key beside
// the ordered entries finds an entry without a scan, and a Set moves one
// entry to its place instead of sorting them all.
#ifndef VUROZIZI3R_MODEL_SUBVIEW_REGISTRY_H_
#define VUROZIZI3R_MODEL_SUBVIEW_REGISTRY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/subview.h"

namespace quillon {
namespace av {

class SubviewRegistry {
 public:
  using Entries = std::vector<Subview>;

  // The entry whose key equals the given one; null when none does (always
  // for an empty identifier). The pointer is good until the registry next
  // changes.
  Subview* Find(const std::string& identifier, std::int32_t source_type);
  const Subview* Find(const std::string& identifier,
                      std::int32_t source_type) const;

  // Adds an entry for the key (with its own copy of the identifier) or
  // updates the layout of the existing one, leaving the entries as a stable
  // sort by z_order would: an added entry follows those of its z_order, an
  // updated one keeps its place among them by where it stood before. A
  // full_view layout clears the flag of every other entry. Answers false,
  // changing nothing, for an empty identifier. When memory runs out it throws
  // std::bad_alloc and changes nothing.
  bool Set(const std::string& identifier, std::int32_t source_type,
           const SubviewLayout& layout);

  // Removes the entry of the key; the others keep their order.
  void Remove(const std::string& identifier, std::int32_t source_type);

  // Destroys every entry, first to last.
  void Clear();

  bool Has(const std::string& identifier, std::int32_t source_type) const;

  // Writes the entry at `index` into the three outputs; false, writing
  // nothing, when the index is out of range or an output is null.
  bool At(std::uint32_t index, std::string* identifier,
          std::int32_t* source_type, SubviewLayout* layout) const;

  std::size_t Count() const { return entries_.size(); }

  // The entries in registry order. Callers may change an entry's surface,
  // frame and counts, never its key or layout, nor add, remove or reorder
  // entries: the index and the order rest on those.
  Entries& entries() { return entries_; }
  const Entries& entries() const { return entries_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // An entry's place in the order: its z_order, then a rank that orders the
  // entries of one z_order as a stable sort would (an entry added, or moved
  // down, ranks after all of them; one moved up, before all of them). Ranks
  // are unique and never 0, so the places strictly ascend along the entries
  // and name them without depending on their positions.
  struct Place {
    std::uint32_t z_order;
    std::int64_t tie_rank;
  };
  // One place of the open-addressed index: the key's hash and its entry's
  // Place; tie_rank 0 marks an empty place.
  struct Slot {
    std::size_t hash;
    std::int64_t tie_rank;
    std::uint32_t z_order;
  };

  // Set's two cases: the layout of the entry at `position` (index place
  // `slot`), and a new entry; only Add can throw, and then before any change.
  void Update(std::size_t position, std::size_t slot, const SubviewLayout& layout) noexcept;
  void Add(const std::string& identifier, std::int32_t source_type, std::size_t hash,
           const SubviewLayout& layout);
  // Whether `a` comes before `b` in the order.
  static bool Before(const Place& a, const Place& b);
  // The index place of the key, or kNone; `position` gets its entry's.
  std::size_t SlotOf(const std::string& identifier, std::int32_t source_type,
                     std::size_t hash, std::size_t* position) const;
  // The position of the entry at `place`, which one has.
  std::size_t PositionOf(const Place& place) const;
  // Makes room in the index for one more key; may throw, changes nothing
  // that can be seen.
  void ReserveIndexForOneMore();
  // Puts a key into the index; there is room.
  void Index(std::size_t hash, const Place& place) noexcept;
  // Takes the key at index place `slot` out.
  void Unindex(std::size_t slot) noexcept;
  // Moves the entry at `from` to `to`, the entries between closing up or
  // making room.
  void MoveEntry(std::size_t from, std::size_t to) noexcept;

  Entries entries_;
  // Each entry's Place, in the same order.
  std::vector<Place> places_;
  // Linear probing over a power-of-two number of places, at most half used.
  std::vector<Slot> slots_;
  // The last rank given to an entry placed after its ties, and to one placed
  // before them.
  std::int64_t last_rank_after_ = 0;
  std::int64_t last_rank_before_ = 0;
  // The entry with full_view set, by its Place, when there is one.
  bool has_full_view_ = false;
  Place full_view_{0, 0};
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_SUBVIEW_REGISTRY_H_
