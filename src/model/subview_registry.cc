#include "model/subview_registry.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace quillon {
namespace av {
namespace {

// Growth and sorting move entries; they must not throw halfway.
static_assert(std::is_nothrow_move_constructible<Subview>::value &&
                  std::is_nothrow_move_assignable<Subview>::value,
              "entries move without throwing");

// The one way to look a key up: the first entry, in registry order, whose key
// equals the given one. std::string compares length and every byte, a zero
// byte included.
template <typename Entries>
auto FindKey(Entries& entries, const std::string& identifier,
             std::int32_t source_type) -> decltype(entries.begin()) {
  return std::find_if(entries.begin(), entries.end(),
                      [&](const Subview& entry) {
                        return entry.source_type == source_type &&
                               entry.identifier == identifier;
                      });
}

}  // namespace

Subview* SubviewRegistry::Find(const std::string& identifier,
                               std::int32_t source_type) {
  const auto found = FindKey(entries_, identifier, source_type);
  return found == entries_.end() ? nullptr : &*found;
}

const Subview* SubviewRegistry::Find(const std::string& identifier,
                                     std::int32_t source_type) const {
  const auto found = FindKey(entries_, identifier, source_type);
  return found == entries_.end() ? nullptr : &*found;
}

bool SubviewRegistry::Set(const std::string& identifier,
                          std::int32_t source_type,
                          const SubviewLayout& layout) {
  if (identifier.empty()) return false;
  if (Subview* found = Find(identifier, source_type)) {
    found->layout = layout;
    if (found->layout.full_view) {
      for (Subview& entry : entries_) {
        if (&entry != found) entry.layout.full_view = false;
      }
    }
  } else {
    // Whatever can throw (the identifier's copy, the vector's growth) comes
    // before the first change: a failed add leaves the registry as it was.
    // The copy is the library's own; the caller's string stays the caller's.
    Subview added;
    added.identifier = identifier;
    added.source_type = source_type;
    added.layout = layout;
    entries_.push_back(std::move(added));
    if (layout.full_view) {
      for (std::size_t i = 0; i + 1 < entries_.size(); ++i) {
        entries_[i].layout.full_view = false;
      }
    }
  }
  // Entries move without throwing; without memory for its buffer the sort
  // works in place.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Subview& a, const Subview& b) {
                     return a.layout.z_order < b.layout.z_order;
                   });
  return true;
}

void SubviewRegistry::Remove(const std::string& identifier,
                             std::int32_t source_type) {
  const auto found = FindKey(entries_, identifier, source_type);
  if (found != entries_.end()) entries_.erase(found);
}

void SubviewRegistry::Clear() {
  // vector::clear destroys back to front; the entries go first to last.
  for (Subview& entry : entries_) entry = Subview();
  entries_.clear();
}

bool SubviewRegistry::Has(const std::string& identifier,
                          std::int32_t source_type) const {
  return FindKey(entries_, identifier, source_type) != entries_.end();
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

}  // namespace av
}  // namespace quillon
