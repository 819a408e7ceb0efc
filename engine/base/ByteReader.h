// Bounds-checked little-endian reading of file data, and the matching writer.
// File data is never overlaid with structs: every field is read byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace engine {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return bytes_.size() - pos_; }

  // Each read fails, consuming nothing, when fewer bytes remain than it needs.
  bool ReadU8(std::uint8_t& value) {
    if (Remaining() < 1) return false;
    value = bytes_[pos_++];
    return true;
  }
  bool ReadU16(std::uint16_t& value) {
    if (Remaining() < 2) return false;
    value = static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool ReadU32(std::uint32_t& value) {
    if (Remaining() < 4) return false;
    value = static_cast<std::uint32_t>(bytes_[pos_]) |
            static_cast<std::uint32_t>(bytes_[pos_ + 1]) << 8 |
            static_cast<std::uint32_t>(bytes_[pos_ + 2]) << 16 |
            static_cast<std::uint32_t>(bytes_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }
  bool ReadBytes(void* out, std::size_t length) {
    if (Remaining() < length) return false;
    if (length > 0) std::memcpy(out, bytes_.data() + pos_, length);
    pos_ += length;
    return true;
  }
  bool Skip(std::size_t length) {
    if (Remaining() < length) return false;
    pos_ += length;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Writes into a caller-sized buffer; the caller guarantees the room.
class ByteWriter {
 public:
  explicit ByteWriter(std::uint8_t* out) : out_(out) {}
  void PutU16(std::uint16_t v) {
    *out_++ = static_cast<std::uint8_t>(v);
    *out_++ = static_cast<std::uint8_t>(v >> 8);
  }
  void PutU32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) *out_++ = static_cast<std::uint8_t>(v >> shift);
  }
  void PutTag(const char (&tag)[5]) {
    std::memcpy(out_, tag, 4);
    out_ += 4;
  }

 private:
  std::uint8_t* out_;
};

}  // namespace engine
