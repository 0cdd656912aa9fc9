#pragma once
// One shape of report for every front end. A send record has the same keys
// from the command line, a script's line and a fleet's printer; readings,
// previews and errors have records of their own. The shapes are written
// down in reports.schema.json beside this file, which the tests check every
// record against.
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace printset {

// A JSON value as the records need it: no parsing, just writing.
class JsonValue {
 public:
  JsonValue() : text_("null") {}
  JsonValue(std::nullopt_t) : text_("null") {}
  JsonValue(bool b) : text_(b ? "true" : "false") {}
  JsonValue(int n) : text_(std::to_string(n)) {}
  JsonValue(int64_t n) : text_(std::to_string(n)) {}
  JsonValue(uint64_t n) : text_(std::to_string(n)) {}
  JsonValue(double d);
  JsonValue(const char* s);
  JsonValue(const std::string& s);
  template <class T>
  JsonValue(const std::optional<T>& v) : JsonValue(v ? JsonValue(*v) : JsonValue()) {}

  static JsonValue Array(const std::vector<JsonValue>& items);
  static JsonValue Raw(std::string json);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Keys in the order given.
class JsonObject {
 public:
  JsonObject() = default;
  JsonObject(std::initializer_list<std::pair<std::string, JsonValue>> fields) : fields_(fields) {}
  JsonObject& Set(const std::string& key, JsonValue value);
  bool Has(const std::string& key) const;
  std::string Text() const;
  operator JsonValue() const { return JsonValue::Raw(Text()); }

 private:
  std::vector<std::pair<std::string, JsonValue>> fields_;
};

// A JSON text in double quotes; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

// "2026-12-13T21:40:12.345Z": a record's time, in UTC to the millisecond.
std::string RecordTime(std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// Writes the object as one line and flushes.
void WriteRecordLine(std::ostream& out, const JsonObject& object);

// Where a record's printer is, in the same four keys in every kind of
// record that names one.
struct RecordPlace {
  std::string port;     // the port's name: "LPT1", "COM3", "Ethernet"; empty for none
  std::string channel;  // "parallel", "serial", "network", "file" or "none"
  std::string target;   // the device path, "address:port" or the file
  int rate = 0;         // serial line rate in bits per second; 0 where none
};
// Sets "port", "channel", "target" and "rate", null where one does not apply.
void SetPlace(JsonObject& record, const RecordPlace& place);

// What one piece of link work did.
struct SendRecord : RecordPlace {
  std::string action;   // the action's id; empty for a click of no action
  uint64_t bytes = 0;   // what the work was to send
  uint64_t sent = 0;    // what went out
  std::string outcome;  // "confirmed", "sent", "dry run", "nothing sent", "port check refused",
                        // "refused", "connect failed", "cancelled", "stalled" or "error"
  std::string error;    // the reason, for every outcome but "confirmed", "sent" and "dry run"
  std::string note;     // "sent" where a confirmation was asked: why it did not come
};

// {"type":"send", "action", "port", "channel", "target", "rate", "bytes",
// "sent", "outcome", "error"}: null where a value does not apply; "note"
// beside them where a send was not confirmed.
JsonObject SendRecordJson(const SendRecord& record);

}  // namespace printset
