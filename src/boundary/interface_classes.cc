// Special members of the kit's interface classes. They hold no data, so each
// member only sets up the virtual tables (the compiler's part).
#include "vurozizi3r/vurozizi3r.h"

namespace quillon {
namespace av {

AVVideoRootView::AVVideoRootView() = default;
AVVideoRootView::AVVideoRootView(const AVVideoRootView&) = default;
AVVideoRootView& AVVideoRootView::operator=(const AVVideoRootView&) = default;
AVVideoRootView::~AVVideoRootView() = default;

}  // namespace av
}  // namespace quillon
