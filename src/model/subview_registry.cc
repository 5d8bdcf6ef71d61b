#include "model/subview_registry.h"

#include <algorithm>
#include <utility>

namespace quillon {
namespace av {
namespace {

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

bool SubviewRegistry::Set(std::string identifier, std::int32_t source_type,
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
    Subview added;
    added.identifier = std::move(identifier);
    added.source_type = source_type;
    added.layout = layout;
    if (added.layout.full_view) {
      for (Subview& entry : entries_) entry.layout.full_view = false;
    }
    entries_.push_back(std::move(added));
  }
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
