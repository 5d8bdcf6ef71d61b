// A byte buffer whose first byte starts a 64-byte cache line, so that the rows
// of a picture kept in it start where the pixel kernels' stores are cheapest
// (and the same offsets land on the same line positions every time).
#ifndef VUROZIZI3R_PIXELS_LINE_ALIGNED_BYTES_H_
#define VUROZIZI3R_PIXELS_LINE_ALIGNED_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quillon {
namespace av {

class LineAlignedBytes {
 public:
  static constexpr std::size_t kLine = 64;

  LineAlignedBytes() noexcept = default;
  LineAlignedBytes(const LineAlignedBytes& other) : LineAlignedBytes() {
    if (other.size_ == 0) return;
    Reserve(other.size_);
    std::memcpy(data_, other.data_, other.size_);
    size_ = other.size_;
  }
  LineAlignedBytes(LineAlignedBytes&& other) noexcept { Swap(other); }
  // Strong guarantee: on std::bad_alloc the buffer keeps its bytes.
  LineAlignedBytes& operator=(const LineAlignedBytes& other) {
    if (this != &other) {
      LineAlignedBytes copy(other);
      Swap(copy);
    }
    return *this;
  }
  LineAlignedBytes& operator=(LineAlignedBytes&& other) noexcept {
    LineAlignedBytes taken(std::move(other));
    Swap(taken);
    return *this;
  }
  // An empty buffer (one moved from, say) has no block: no call at all.
  ~LineAlignedBytes() {
    if (block_ != nullptr) ::operator delete(block_);
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::uint8_t* data() noexcept { return data_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::uint8_t& operator[](std::size_t i) noexcept { return data_[i]; }
  const std::uint8_t& operator[](std::size_t i) const noexcept { return data_[i]; }
  std::uint8_t* begin() noexcept { return data_; }
  std::uint8_t* end() noexcept { return data_ + size_; }
  const std::uint8_t* begin() const noexcept { return data_; }
  const std::uint8_t* end() const noexcept { return data_ + size_; }

  // The longest buffer, as std::vector<std::uint8_t> has it (PTRDIFF_MAX),
  // less the room to move the start to a line.
  static constexpr std::size_t max_size() noexcept {
    return static_cast<std::size_t>(PTRDIFF_MAX) - kLine;
  }

  // As std::vector's: the first min(size(), count) bytes stay, bytes beyond
  // the old size are `value` (zero). Shrinking keeps the storage. Throws
  // std::length_error above max_size() and std::bad_alloc when the storage
  // cannot be had; either way nothing changes.
  void resize(std::size_t count, std::uint8_t value = 0) {
    if (count > max_size()) throw std::length_error("LineAlignedBytes::resize");
    if (count > capacity_) {
      LineAlignedBytes grown;
      grown.Reserve(count);
      if (size_ != 0) std::memcpy(grown.data_, data_, size_);
      grown.size_ = size_;
      Swap(grown);
    }
    if (count > size_) std::memset(data_ + size_, value, count - size_);
    size_ = count;
  }

  friend bool operator==(const LineAlignedBytes& a, const LineAlignedBytes& b) {
    return Same(a.data_, a.size_, b.data_, b.size_);
  }
  friend bool operator==(const LineAlignedBytes& a, const std::vector<std::uint8_t>& b) {
    return Same(a.data_, a.size_, b.data(), b.size());
  }
  friend bool operator==(const std::vector<std::uint8_t>& a, const LineAlignedBytes& b) {
    return b == a;
  }
  friend bool operator!=(const LineAlignedBytes& a, const LineAlignedBytes& b) { return !(a == b); }
  friend bool operator!=(const LineAlignedBytes& a, const std::vector<std::uint8_t>& b) {
    return !(a == b);
  }
  friend bool operator!=(const std::vector<std::uint8_t>& a, const LineAlignedBytes& b) {
    return !(a == b);
  }

 private:
  // Storage for `count` bytes on an empty buffer. Through the ordinary
  // operator new (which allocation counting and fault injection see), with
  // room to move the start to a line.
  void Reserve(std::size_t count) {
    void* block = ::operator new(count + kLine - 1);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    block_ = block;
    data_ = static_cast<std::uint8_t*>(block) + ((kLine - address % kLine) % kLine);
    capacity_ = count;
  }
  void Swap(LineAlignedBytes& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  static bool Same(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b,
                   std::size_t b_size) {
    return a_size == b_size && (a_size == 0 || std::memcmp(a, b, a_size) == 0);
  }

  void* block_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_LINE_ALIGNED_BYTES_H_
