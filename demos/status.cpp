/*
 * Picks a model family's status query and reply mask, turns a reply into one decimal digit per
 * byte, and judges that digit string against the online and offline patterns.
 */
#include "demos/status.h"

#include "core/control_bytes.h"
#include "core/realtime_queries.h"

namespace printset {

StatusFamily StatusFamilyOfIndex(int index) {
  // Any index but 3, including -1 for none, takes the DLE EOT 1 family.
  if (index == 3) return StatusFamily{Bytes({ctl::ESC, 'v'}), 0x04, "44444"};
  return StatusFamily{StatusQuery(1), 0x08, "88888"};
}

std::string ReplyDigits(const ByteString& reply, int mask) {
  std::string digits;
  for (unsigned char byte : reply) digits += std::to_string(byte & mask);
  return digits;
}

StatusVerdict JudgeReply(const std::string& digits, const std::string& offlinePattern) {
  if (digits == kOnlinePattern) return {Verdict::Online, "打印机 联机.", Rgb{0, 128, 0}};
  if (digits == offlinePattern) return {Verdict::Offline, "打印机 脱机!", Rgb{255, 255, 0}};
  return {Verdict::NotDetected, "未检测到 打印机!", Rgb{255, 0, 0}};
}

}  // namespace printset
