#pragma once
// SHA-256 (FIPS 180-4) of byte strings: the fleet store knows a line by the
// digest of its exact bytes. No library the program links has one outside
// Qt, and the store is free of Qt.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace printset {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view bytes);
  // The digest of everything given; the object is spent afterwards.
  Sha256Digest Final();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes so far
};

Sha256Digest Sha256Of(std::string_view bytes);
// The 64 hex digits of the digest, as every hex text of the program is
// written (upper case).
std::string Sha256Hex(std::string_view bytes);
std::string DigestHex(const Sha256Digest& digest);

}  // namespace printset
