// SubviewRegistry: the view's sub-views, unique by key and kept in ascending
// z_order (stable), which is also the drawing order.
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

  // The first entry, in registry order, whose key equals the given one; null
  // when none does (always for an empty identifier).
  Subview* Find(const std::string& identifier, std::int32_t source_type);
  const Subview* Find(const std::string& identifier,
                      std::int32_t source_type) const;

  // Adds an entry for the key (with its own copy of the identifier) or
  // updates the layout of the existing one, then re-sorts stably by z_order.
  // A full_view layout clears the flag of every other entry. Answers false,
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

  Entries& entries() { return entries_; }
  const Entries& entries() const { return entries_; }

 private:
  Entries entries_;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_SUBVIEW_REGISTRY_H_
