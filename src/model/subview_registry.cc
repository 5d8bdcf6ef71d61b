#include "model/subview_registry.h"

#include <algorithm>
#include <utility>

namespace quillon {
namespace av {
namespace {

bool KeyEquals(const Subview& entry, const std::string& identifier,
               std::int32_t source_type) {
  // std::string compares length and every byte, a zero byte included.
  return entry.source_type == source_type && entry.identifier == identifier;
}

void CopyLayout(const SubviewLayout& layout, Subview& entry) {
  entry.x = layout.x;
  entry.y = layout.y;
  entry.width = layout.width;
  entry.height = layout.height;
  entry.full_view = layout.full_view;
  entry.z_order = layout.z_order;
  entry.render_mode = layout.render_mode;
}

}  // namespace

Subview* SubviewRegistry::Find(const std::string& identifier,
                               std::int32_t source_type) {
  for (Subview& entry : entries_) {
    if (KeyEquals(entry, identifier, source_type)) return &entry;
  }
  return nullptr;
}

bool SubviewRegistry::Set(std::string identifier, std::int32_t source_type,
                          const SubviewLayout& layout) {
  if (identifier.empty()) return false;
  if (Subview* found = Find(identifier, source_type)) {
    CopyLayout(layout, *found);
    if (found->full_view) {
      for (Subview& entry : entries_) {
        if (&entry != found) entry.full_view = false;
      }
    }
  } else {
    Subview added;
    added.identifier = std::move(identifier);
    added.source_type = source_type;
    CopyLayout(layout, added);
    if (added.full_view) {
      for (Subview& entry : entries_) entry.full_view = false;
    }
    entries_.push_back(std::move(added));
  }
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Subview& a, const Subview& b) {
                     return a.z_order < b.z_order;
                   });
  return true;
}

void SubviewRegistry::Remove(const std::string& identifier,
                             std::int32_t source_type) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Subview& entry) {
                              return KeyEquals(entry, identifier, source_type);
                            });
  if (found != entries_.end()) entries_.erase(found);
}

void SubviewRegistry::Clear() {
  // vector::clear destroys back to front; the entries go first to last.
  for (Subview& entry : entries_) entry = Subview();
  entries_.clear();
}

bool SubviewRegistry::Has(const std::string& identifier,
                          std::int32_t source_type) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Subview& entry) {
                       return KeyEquals(entry, identifier, source_type);
                     });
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
  layout->render_mode = entry.render_mode;
  layout->full_view = entry.full_view;
  layout->x = entry.x;
  layout->y = entry.y;
  layout->width = entry.width;
  layout->height = entry.height;
  layout->z_order = entry.z_order;
  return true;
}

}  // namespace av
}  // namespace quillon
