// Reading a fuzzer's bytes as the values a host could hand the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvalune::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return offset_ >= size_; }

  // Missing bytes read as zero, so every input is complete.
  template <typename T>
  T Take() {
    T value{};
    uint8_t bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T) && offset_ < size_; ++i) bytes[i] = data_[offset_++];
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

  // An integer in lo..hi.
  int32_t Range(int32_t lo, int32_t hi) {
    const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
    return lo + static_cast<int32_t>(Take<uint16_t>() % span);
  }

  // Any float bit pattern, NaN and infinities included, or a plain value in
  // the screen's range, each half the time.
  float AnyFloat() {
    if (Take<uint8_t>() & 1u) return Take<float>();
    return static_cast<float>(Take<int16_t>()) / 8192.0f;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

}  // namespace orvalune::fuzz
