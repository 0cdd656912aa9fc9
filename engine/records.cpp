/*
 * Builds the records of what a run read from a printer: status, identity, counters, status check
 * and error. Each starts with "type" and "action"; all but the error record add the four place
 * keys through SetPlace. A value that was not answered is written as null, so an unknown reading
 * stays apart from false or zero.
 */
#include "engine/records.h"

#include "engine/run.h"
#include "link/status_text.h"

namespace printset {

namespace {
// An empty action becomes null, so an error outside any action has "action": null.
JsonValue OrNull(const std::string& text) { return text.empty() ? JsonValue() : JsonValue(text); }

// The answered replies, in the order asked.
std::string RawHex(const PrinterStatus& status) {
  ByteString raw;
  for (const auto& reply : status.replies)
    if (reply) raw += static_cast<char>(*reply);
  return HexDump(raw);
}
}  // namespace

JsonObject StatusJson(const std::string& action, const RecordPlace& place, const PrinterStatus& status) {
  JsonObject conditions;
  // Only what was answered: a condition of an unanswered query is unknown.
  for (const ConditionBits& bits : kConditionBits)
    conditions.Set(bits.name, status.replies[static_cast<size_t>(bits.query - 1)]
                                  ? JsonValue(status.Has(bits.condition))
                                  : JsonValue());
  std::vector<JsonValue> replies;
  // Unlike "raw", the list keeps all four positions, null where a query went unanswered.
  for (const auto& reply : status.replies) replies.push_back(reply ? JsonValue(int{*reply}) : JsonValue());
  JsonObject record{{"type", "status"}, {"action", action}};
  SetPlace(record, place);
  record.Set("answered", status.Answered());
  record.Set("ready", status.Ready());
  // False, not null, when the status was not answered, even with no Offline bit set.
  record.Set("online", status.Answered() && !status.Has(Condition::Offline));
  record.Set("conditions", conditions);
  record.Set("replies", JsonValue::Array(replies));
  record.Set("raw", RawHex(status));
  record.Set("summary", StatusSummary(status));
  return record;
}

JsonObject IdentityJson(const std::string& action, const RecordPlace& place, const PrinterIdentity& id) {
  const auto byte = [](const std::optional<uint8_t>& b) { return b ? JsonValue(int{*b}) : JsonValue(); };
  JsonObject record{{"type", "identity"}, {"action", action}};
  SetPlace(record, place);
  record.Set("answered", AnyAnswer(id));
  record.Set("model-id", byte(id.modelId));
  record.Set("type-id", byte(id.typeId));
  record.Set("firmware-id", byte(id.firmwareId));
  record.Set("firmware", id.firmware);
  record.Set("maker", id.maker);
  record.Set("model-name", id.model);
  record.Set("serial", id.serial);
  record.Set("fonts", id.fonts);
  return record;
}

JsonObject CountersJson(const std::string& action, const RecordPlace& place,
                        const PrinterCounters& counters) {
  const auto value = [](const std::optional<long long>& v) {
    return v ? JsonValue(static_cast<int64_t>(*v)) : JsonValue();
  };
  JsonObject record{{"type", "counters"}, {"action", action}};
  SetPlace(record, place);
  record.Set("answered", counters.AnyAnswer());
  // counters.counters is indexed in step with kMaintenanceCounters, so each counter's key gets its
  // own pair of values.
  for (size_t i = 0; i < kMaintenanceCounters.size(); ++i) {
    const CounterValues& c = counters.counters[i];
    record.Set(kMaintenanceCounters[i].key,
               JsonObject{{"since-reset", value(c.sinceReset)}, {"total", value(c.total)}});
  }
  return record;
}

JsonObject StatusCheckJson(const std::string& action, const RecordPlace& place, const StatusVerdict& verdict,
                           const std::string& replyDigits) {
  std::vector<JsonValue> replies;
  // Each character is read as a digit: "0110" gives [0,1,1,0].
  for (char digit : replyDigits) replies.push_back(digit - '0');
  JsonObject record{{"type", "status-check"}, {"action", action}};
  SetPlace(record, place);
  record.Set("verdict", VerdictWord(verdict.verdict));
  record.Set("replies", JsonValue::Array(replies));
  return record;
}

JsonObject ErrorJson(const std::string& action, const std::string& kind, const std::string& text, int exit) {
  // The error record carries no place keys.
  return {{"type", "error"}, {"action", OrNull(action)}, {"kind", kind}, {"text", text}, {"exit", exit}};
}

}  // namespace printset
