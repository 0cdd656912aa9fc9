#include "engine/records.h"

#include "engine/run.h"
#include "link/status_text.h"

namespace printset {

namespace {
JsonValue OrNull(const std::string& text) { return text.empty() ? JsonValue() : JsonValue(text); }

// The answered replies, in the order asked.
std::string RawHex(const PrinterStatus& status) {
  ByteString raw;
  for (const auto& reply : status.replies)
    if (reply) raw += static_cast<char>(*reply);
  return HexDump(raw);
}
}  // namespace

JsonObject StatusJson(const std::string& action, const std::string& port, const PrinterStatus& status) {
  JsonObject conditions;
  // Only what was answered: a condition of an unanswered query is unknown.
  for (const ConditionBits& bits : kConditionBits)
    conditions.Set(bits.name, status.replies[static_cast<size_t>(bits.query - 1)]
                                  ? JsonValue(status.Has(bits.condition))
                                  : JsonValue());
  std::vector<JsonValue> replies;
  for (const auto& reply : status.replies) replies.push_back(reply ? JsonValue(int{*reply}) : JsonValue());
  return {{"type", "status"},         {"action", action},
          {"port", OrNull(port)},     {"answered", status.Answered()},
          {"ready", status.Ready()},  {"online", status.Answered() && !status.Has(Condition::Offline)},
          {"conditions", conditions}, {"replies", JsonValue::Array(replies)},
          {"raw", RawHex(status)},    {"summary", StatusSummary(status)}};
}

JsonObject IdentityJson(const std::string& action, const std::string& port, const PrinterIdentity& id) {
  const auto byte = [](const std::optional<uint8_t>& b) { return b ? JsonValue(int{*b}) : JsonValue(); };
  return {{"type", "identity"},
          {"action", action},
          {"port", OrNull(port)},
          {"answered", AnyAnswer(id)},
          {"model-id", byte(id.modelId)},
          {"type-id", byte(id.typeId)},
          {"firmware-id", byte(id.firmwareId)},
          {"firmware", id.firmware},
          {"maker", id.maker},
          {"model-name", id.model},
          {"serial", id.serial},
          {"fonts", id.fonts}};
}

JsonObject StatusCheckJson(const std::string& action, const std::string& port, const StatusVerdict& verdict,
                           const std::string& replyDigits) {
  std::vector<JsonValue> replies;
  for (char digit : replyDigits) replies.push_back(digit - '0');
  return {{"type", "status-check"},
          {"action", action},
          {"port", OrNull(port)},
          {"verdict", VerdictWord(verdict.verdict)},
          {"replies", JsonValue::Array(replies)}};
}

JsonObject ErrorJson(const std::string& action, const std::string& kind, const std::string& text, int exit) {
  return {{"type", "error"}, {"action", OrNull(action)}, {"kind", kind}, {"text", text}, {"exit", exit}};
}

}  // namespace printset
