// SubviewRegistry: the view's sub-views, unique by key and kept in ascending
// z_order (stable), which is also the drawing order. Each entry lives in a
// node of its own, which never moves; the order is a vector of pointers to
// the nodes, so a Set that moves an entry to its place shifts pointers, and
// an index by key finds a node without a scan.
#ifndef VUROZIZI3R_MODEL_SUBVIEW_REGISTRY_H_
#define VUROZIZI3R_MODEL_SUBVIEW_REGISTRY_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/subview.h"

namespace quillon {
namespace av {

class SubviewRegistry {
  // An entry's place in the order: its z_order, then a rank that orders the
  // entries of one z_order as a stable sort would (an entry added, or moved
  // down, ranks after all of them; one moved up, before all of them). Ranks
  // are unique, so the places strictly ascend along the order.
  struct Place {
    std::uint32_t z_order;
    std::int64_t tie_rank;
  };
  // One entry and its place; the place comes first, where a binary search
  // over the order reads it.
  struct Node {
    Place place{0, 0};
    Subview entry;
  };

 public:
  // A view of the entries in registry order, as `Entry&` (Subview or const
  // Subview). It is good until the next Set, Remove or Clear; copying it
  // copies no entry.
  template <typename Entry>
  class Range {
   public:
    class iterator {
     public:
      using iterator_category = std::random_access_iterator_tag;
      using value_type = Subview;
      using difference_type = std::ptrdiff_t;
      using pointer = Entry*;
      using reference = Entry&;

      iterator() = default;
      reference operator*() const { return (*at_)->entry; }
      pointer operator->() const { return &(*at_)->entry; }
      reference operator[](difference_type n) const { return at_[n]->entry; }
      iterator& operator++() { ++at_; return *this; }
      iterator& operator--() { --at_; return *this; }
      iterator operator++(int) { iterator was = *this; ++at_; return was; }
      iterator operator--(int) { iterator was = *this; --at_; return was; }
      iterator& operator+=(difference_type n) { at_ += n; return *this; }
      iterator& operator-=(difference_type n) { at_ -= n; return *this; }
      friend iterator operator+(iterator i, difference_type n) { return i += n; }
      friend iterator operator+(difference_type n, iterator i) { return i += n; }
      friend iterator operator-(iterator i, difference_type n) { return i -= n; }
      friend difference_type operator-(iterator a, iterator b) { return a.at_ - b.at_; }
      friend bool operator==(iterator a, iterator b) { return a.at_ == b.at_; }
      friend bool operator!=(iterator a, iterator b) { return a.at_ != b.at_; }
      friend bool operator<(iterator a, iterator b) { return a.at_ < b.at_; }
      friend bool operator>(iterator a, iterator b) { return a.at_ > b.at_; }
      friend bool operator<=(iterator a, iterator b) { return a.at_ <= b.at_; }
      friend bool operator>=(iterator a, iterator b) { return a.at_ >= b.at_; }

     private:
      friend class Range;
      explicit iterator(Node* const* at) : at_(at) {}
      Node* const* at_ = nullptr;
    };
    using value_type = Subview;
    using size_type = std::size_t;
    using reference = Entry&;
    using const_iterator = iterator;

    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(first_ + size_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Entry& operator[](std::size_t index) const { return first_[index]->entry; }
    // As std::vector's: std::out_of_range at or past size().
    Entry& at(std::size_t index) const {
      if (index >= size_) throw std::out_of_range("SubviewRegistry entries");
      return first_[index]->entry;
    }
    Entry& front() const { return first_[0]->entry; }
    Entry& back() const { return first_[size_ - 1]->entry; }

   private:
    friend class SubviewRegistry;
    Range(Node* const* first, std::size_t size) : first_(first), size_(size) {}
    Node* const* first_;
    std::size_t size_;
  };
  using Entries = Range<Subview>;
  using ConstEntries = Range<const Subview>;

  SubviewRegistry() = default;
  // The registry owns its nodes; it is neither copied nor moved.
  SubviewRegistry(const SubviewRegistry&) = delete;
  SubviewRegistry& operator=(const SubviewRegistry&) = delete;
  // Destroys every entry, first to last, as Clear does.
  ~SubviewRegistry();

  // The entry whose key equals the given one; null when none does (always
  // for an empty identifier). The entry stays where it is, and the pointer
  // good, until that entry is removed (by Remove of its key, Clear or the
  // registry's end), whatever else is set or removed meanwhile.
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

  std::size_t Count() const { return nodes_.size(); }

  // The entries in registry order. Callers may change an entry's surface,
  // frame and counts, never its key or layout, nor add, remove or reorder
  // entries: the index and the order rest on those.
  Entries entries() { return Entries(nodes_.data(), nodes_.size()); }
  ConstEntries entries() const { return ConstEntries(nodes_.data(), nodes_.size()); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // One place of the open-addressed index: the key's hash and its node; a
  // null node marks an empty place.
  struct Slot {
    std::size_t hash;
    Node* node;
  };

  // Set's two cases: the layout of an entry there is, and a new entry; only
  // Add can throw, and then before any change.
  void Update(Node* node, const SubviewLayout& layout) noexcept;
  void Add(const std::string& identifier, std::int32_t source_type, std::size_t hash,
           const SubviewLayout& layout);
  // Whether `a` comes before `b` in the order.
  static bool Before(const Place& a, const Place& b);
  // The index place of the key, or kNone.
  std::size_t SlotOf(const std::string& identifier, std::int32_t source_type,
                     std::size_t hash) const;
  // The position in the order of the node at `place`, which one has; with
  // `first` and `last`, among those positions alone.
  std::size_t PositionOf(const Place& place) const;
  std::size_t PositionOf(const Place& place, std::size_t first, std::size_t last) const;
  // Makes room in the index for one more key; may throw, changes nothing
  // that can be seen.
  void ReserveIndexForOneMore();
  // Puts a key into the index; there is room.
  void Index(std::size_t hash, Node* node) noexcept;
  // Takes the key at index place `slot` out.
  void Unindex(std::size_t slot) noexcept;
  // Moves the node at `from` to `to`, those between closing up or making
  // room.
  void MoveNode(std::size_t from, std::size_t to) noexcept;

  // The registry's nodes (each made by new, deleted here), in registry
  // order.
  std::vector<Node*> nodes_;
  // Linear probing over a power-of-two number of places, at most half used.
  std::vector<Slot> slots_;
  // The last rank given to an entry placed after its ties, and to one placed
  // before them.
  std::int64_t last_rank_after_ = 0;
  std::int64_t last_rank_before_ = 0;
  // The node whose entry has full_view set, or null.
  Node* full_view_ = nullptr;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_SUBVIEW_REGISTRY_H_
