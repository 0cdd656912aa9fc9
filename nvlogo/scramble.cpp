/*
 * Turns the hex text of one byte into scrambled hex. The offset is subtracted and the difference
 * is written in hex. Each pair of digits is XORed with the key, and the results are joined. Only
 * their last two digits are kept.
 */
#include "nvlogo/scramble.h"

#include <cstdint>

#include "core/bytes.h"
#include "core/numconv.h"

namespace printset {

namespace {
// Upper-case hex without leading zeros; a negative value as its 32-bit
// two's complement.
std::string Hex(int32_t value) {
  constexpr const char* kDigits = kHexDigits;
  uint32_t v = static_cast<uint32_t>(value);
  std::string out;
  do {
    // The digits come out lowest first, so each new one goes to the front. For example, -1 becomes
    // 0xFFFFFFFF and gives eight Fs.
    out.insert(out.begin(), kDigits[v % 16]);
    v /= 16;
  } while (v != 0);
  return out;
}
}  // namespace

std::string ScrambleHex(const std::string& valueText) {
  const int32_t v = StrToInt("$" + valueText) - kScrambleOffset;
  const std::string t = Hex(v);
  const int key = StrToInt(std::string("$") + kScrambleKey);
  std::string appended;
  // A one-digit difference such as 5 gives "5", which has no full pair, so the result is empty.
  // With an odd number of digits, the last digit takes no part.
  for (size_t i = 0; i + 1 < t.size(); i += 2) appended += Hex(StrToInt("$" + t.substr(i, 2)) ^ key);
  return appended.size() <= 2 ? appended : appended.substr(appended.size() - 2);
}

}  // namespace printset
