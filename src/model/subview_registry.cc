#include "model/subview_registry.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace quillon {
namespace av {
namespace {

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

SubviewRegistry::~SubviewRegistry() { Clear(); }

Subview* SubviewRegistry::Find(const std::string& identifier,
                               std::int32_t source_type) {
  const std::size_t slot = SlotOf(identifier, source_type, HashOf(identifier, source_type));
  return slot == kNone ? nullptr : &slots_[slot].node->entry;
}

const Subview* SubviewRegistry::Find(const std::string& identifier,
                                     std::int32_t source_type) const {
  const std::size_t slot = SlotOf(identifier, source_type, HashOf(identifier, source_type));
  return slot == kNone ? nullptr : &slots_[slot].node->entry;
}

bool SubviewRegistry::Set(const std::string& identifier,
                          std::int32_t source_type,
                          const SubviewLayout& layout) {
  if (identifier.empty()) return false;
  const std::size_t hash = HashOf(identifier, source_type);
  const std::size_t slot = SlotOf(identifier, source_type, hash);
  if (slot != kNone) {
    Update(slots_[slot].node, layout);
  } else {
    Add(identifier, source_type, hash, layout);
  }
  return true;
}

void SubviewRegistry::Remove(const std::string& identifier,
                             std::int32_t source_type) {
  const std::size_t slot =
      SlotOf(identifier, source_type, HashOf(identifier, source_type));
  if (slot == kNone) return;
  Node* const node = slots_[slot].node;
  if (full_view_ == node) full_view_ = nullptr;
  Unindex(slot);
  // The others close up in their order.
  nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(PositionOf(node->place)));
  delete node;
}

void SubviewRegistry::Clear() {
  for (Node* node : nodes_) delete node;
  nodes_.clear();
  std::fill(slots_.begin(), slots_.end(), Slot{0, nullptr});
  full_view_ = nullptr;
}

bool SubviewRegistry::Has(const std::string& identifier,
                          std::int32_t source_type) const {
  return Find(identifier, source_type) != nullptr;
}

bool SubviewRegistry::At(std::uint32_t index, std::string* identifier,
                         std::int32_t* source_type,
                         SubviewLayout* layout) const {
  if (index >= nodes_.size()) return false;
  if (identifier == nullptr || source_type == nullptr || layout == nullptr) {
    return false;
  }
  const Subview& entry = nodes_[index]->entry;
  *identifier = entry.identifier;
  *source_type = entry.source_type;
  *layout = entry.layout;
  return true;
}

void SubviewRegistry::Update(Node* node, const SubviewLayout& layout) noexcept {
  const bool held = full_view_ == node;
  if (layout.full_view && full_view_ != nullptr && !held) {
    full_view_->entry.layout.full_view = false;
  }
  node->entry.layout = layout;
  if (layout.full_view) {
    full_view_ = node;
  } else if (held) {
    full_view_ = nullptr;
  }
  const Place old_place = node->place;
  if (layout.z_order == old_place.z_order) return;
  // Where a stable sort puts it: the entries of the new z_order all stand on
  // one side of it, so it goes before them when its z_order grew and after
  // them when it shrank.
  const std::size_t from = PositionOf(old_place);
  const bool up = layout.z_order > old_place.z_order;
  node->place = up ? Place{layout.z_order, --last_rank_before_}
                   : Place{layout.z_order, ++last_rank_after_};
  MoveNode(from, up ? PositionOf(node->place, from + 1, nodes_.size()) - 1
                    : PositionOf(node->place, 0, from));
}

void SubviewRegistry::Add(const std::string& identifier, std::int32_t source_type,
                          std::size_t hash, const SubviewLayout& layout) {
  // Whatever can throw (the node, the identifier's copy, the growth of the
  // order and the index) comes before the first change: a failed add leaves
  // the registry as it was. The copy is the library's own; the caller's
  // string stays the caller's.
  std::unique_ptr<Node> added(new Node);
  added->entry.identifier = identifier;
  added->entry.source_type = source_type;
  added->entry.layout = layout;
  ReserveForOneMore(nodes_);
  ReserveIndexForOneMore();
  if (layout.full_view && full_view_ != nullptr) {
    full_view_->entry.layout.full_view = false;
  }
  // After every entry of its z_order, as a stable sort leaves it.
  added->place = Place{layout.z_order, ++last_rank_after_};
  const std::size_t to = PositionOf(added->place);
  Node* const node = added.release();
  // Within the capacity reserved above: no allocation, no throw.
  nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(to), node);
  Index(hash, node);
  if (layout.full_view) full_view_ = node;
}

bool SubviewRegistry::Before(const Place& a, const Place& b) {
  return a.z_order != b.z_order ? a.z_order < b.z_order : a.tie_rank < b.tie_rank;
}

// The one way to look a key up. std::string compares length and every byte,
// a zero byte included.
std::size_t SubviewRegistry::SlotOf(const std::string& identifier,
                                    std::int32_t source_type, std::size_t hash) const {
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask; slots_[s].node != nullptr; s = (s + 1) & mask) {
    if (slots_[s].hash != hash) continue;
    const Subview& entry = slots_[s].node->entry;
    if (entry.source_type == source_type && entry.identifier == identifier) return s;
  }
  return kNone;
}

std::size_t SubviewRegistry::PositionOf(const Place& place) const {
  return PositionOf(place, 0, nodes_.size());
}

std::size_t SubviewRegistry::PositionOf(const Place& place, std::size_t first,
                                        std::size_t last) const {
  Node* const* const nodes = nodes_.data();
  return static_cast<std::size_t>(
      std::lower_bound(nodes + first, nodes + last, place,
                       [](const Node* node, const Place& p) { return Before(node->place, p); }) -
      nodes);
}

void SubviewRegistry::ReserveIndexForOneMore() {
  if (2 * (nodes_.size() + 1) <= slots_.size()) return;
  // Half used before, so twice the places suffice.
  std::vector<Slot> grown(slots_.empty() ? 16 : 2 * slots_.size(), Slot{0, nullptr});
  grown.swap(slots_);
  for (const Slot& slot : grown) {
    if (slot.node != nullptr) Index(slot.hash, slot.node);
  }
}

void SubviewRegistry::Index(std::size_t hash, Node* node) noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = hash & mask;
  while (slots_[s].node != nullptr) s = (s + 1) & mask;
  slots_[s] = Slot{hash, node};
}

// Backward-shift deletion, which leaves no tombstones: each key after the
// hole in its run moves into it when the hole lies on its probe path, that
// is, no nearer its own home place than the key itself.
void SubviewRegistry::Unindex(std::size_t slot) noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t s = (hole + 1) & mask; slots_[s].node != nullptr; s = (s + 1) & mask) {
    const std::size_t home = slots_[s].hash & mask;
    if (((s - home) & mask) >= ((s - hole) & mask)) {
      slots_[hole] = slots_[s];
      hole = s;
    }
  }
  slots_[hole] = Slot{0, nullptr};
}

void SubviewRegistry::MoveNode(std::size_t from, std::size_t to) noexcept {
  if (from == to) return;
  Node** const nodes = nodes_.data();
  Node* const moving = nodes[from];
  if (from < to) {
    std::copy(nodes + from + 1, nodes + to + 1, nodes + from);
  } else {
    std::copy_backward(nodes + to, nodes + from, nodes + from + 1);
  }
  nodes[to] = moving;
}

}  // namespace av
}  // namespace quillon
