#include "link/status_text.h"

namespace printset {

namespace {
std::string YesNo(bool value) { return value ? "yes" : "no"; }

template <class T, class F>
std::string Shown(const std::optional<T>& value, F text) {
  return value ? text(*value) : std::string(kNoAnswer);
}

std::string Number(uint8_t id) { return std::to_string(id); }
std::string Text(const std::string& text) { return text; }
}  // namespace

std::string StatusSummary(const PrinterStatus& status) {
  if (!status.Answered()) return kNoAnswer;
  if (status.Ready()) return kReadyToPrint;
  std::string why;
  for (const ConditionBits& bits : kConditionBits)
    if (bits.notReady && status.Has(bits.condition))
      why += (why.empty() ? "" : ", ") + std::string(bits.text);
  return "not ready: " + why;
}

std::string StatusWord(const PrinterStatus& status) {
  if (!status.Answered()) return "no-status";
  if (status.Ready()) return "ready";
  for (const ConditionBits& bits : kConditionBits)
    if (bits.notReady && status.Has(bits.condition)) return bits.name;
  return "not-ready";
}

std::vector<std::string> StatusLines(const PrinterStatus& status) {
  std::vector<std::string> lines;
  for (const ConditionBits& bits : kConditionBits) {
    const bool answered = status.replies[static_cast<size_t>(bits.query - 1)].has_value();
    lines.push_back(std::string(bits.text) + ": " +
                    (answered ? YesNo(status.Has(bits.condition)) : kNoAnswer));
  }
  lines.push_back(StatusSummary(status));
  return lines;
}

std::vector<std::string> IdentityLines(const PrinterIdentity& identity) {
  auto type = [&](uint8_t id) {
    return Number(id) + " (two-byte characters: " + YesNo(*identity.TwoByteCharacters()) +
           ", cutter: " + YesNo(*identity.Cutter()) +
           ", black-mark sensor: " + YesNo(*identity.BlackMarkSensor()) + ")";
  };
  return {"model id: " + Shown(identity.modelId, Number),
          "type id: " + Shown(identity.typeId, type),
          "firmware id: " + Shown(identity.firmwareId, Number),
          "firmware: " + Shown(identity.firmware, Text),
          "maker: " + Shown(identity.maker, Text),
          "model name: " + Shown(identity.model, Text),
          "serial number: " + Shown(identity.serial, Text),
          "multi-byte fonts: " + Shown(identity.fonts, Text)};
}

bool AnyAnswer(const PrinterIdentity& identity) {
  return identity.modelId || identity.typeId || identity.firmwareId || identity.firmware || identity.maker ||
         identity.model || identity.serial || identity.fonts;
}

}  // namespace printset
