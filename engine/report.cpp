/*
 * Writes JSON by hand for the records, with no parsing. JsonValue holds finished JSON text;
 * JsonObject keeps its fields in the order first set and renders keys through JsonString.
 * JsonString checks the text one UTF-8 sequence at a time with SequenceLength and replaces each
 * byte that starts no valid sequence with U+FFFD. RecordTime formats UTC times, and SetPlace and
 * SendRecordJson fill the keys shared by send and reading records.
 */
#include "engine/report.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <ostream>

namespace printset {

namespace {
// The length of the UTF-8 sequence at text[i], or 0 where it is not one.
size_t SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  uint32_t point = 0;
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong two-byte forms; F5 and above
  // would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is not UTF-8.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // For E2 82 AC: point 0x2, then 0x82, then 0x20AC, and length 3 is returned.
    point = point << 6 | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
  if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
      (point >= 0xD800 && point <= 0xDFFF))
    return 0;
  return length;
}
}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = SequenceLength(text, i);
    if (length == 0) {
      // Only the first byte is replaced and scanning resumes at the next one, so a trailing E2 82
      // gives two U+FFFD.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (length > 1) {
      // A valid multi-byte sequence is copied as is, never escaped.
      out.append(text, i, length);
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out + "\"";
}

JsonValue::JsonValue(double d) {
  // NaN and the infinities have no JSON form, so they are written as null.
  if (!std::isfinite(d)) {
    text_ = "null";
    return;
  }
  char text[32];
  // Up to 15 significant digits, so 0.1 writes as 0.1.
  std::snprintf(text, sizeof text, "%.15g", d);
  text_ = text;
}

// A null pointer writes the empty JSON string, not null.
JsonValue::JsonValue(const char* s) : text_(JsonString(s ? s : "")) {}
JsonValue::JsonValue(const std::string& s) : text_(JsonString(s)) {}

JsonValue JsonValue::Array(const std::vector<JsonValue>& items) {
  std::string text = "[";
  // Items are already JSON text; Raw keeps the joined array from being quoted again.
  for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i].Text();
  return Raw(text + "]");
}

JsonValue JsonValue::Raw(std::string json) {
  JsonValue value;
  value.text_ = std::move(json);
  return value;
}

JsonObject& JsonObject::Set(const std::string& key, JsonValue value) {
  // Setting an existing key replaces its value in its old position.
  for (auto& field : fields_)
    if (field.first == key) {
      field.second = std::move(value);
      return *this;
    }
  fields_.emplace_back(key, std::move(value));
  return *this;
}

bool JsonObject::Has(const std::string& key) const {
  for (const auto& field : fields_)
    if (field.first == key) return true;
  return false;
}

std::string JsonObject::Text() const {
  std::string text = "{";
  for (size_t i = 0; i < fields_.size(); ++i)
    text += (i ? "," : "") + JsonString(fields_[i].first) + ":" + fields_[i].second.Text();
  return text + "}";
}

std::string RecordTime(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  // Whole seconds go to gmtime_r and the milliseconds come separately from the epoch count: 12.345
  // s past a minute gives "12" and "345".
  const time_t seconds =
      system_clock::to_time_t(time_point_cast<system_clock::duration>(floor<std::chrono::seconds>(at)));
  const auto millis = duration_cast<milliseconds>(at.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

// std::endl flushes, so each record is out as soon as it is written.
void WriteRecordLine(std::ostream& out, const JsonObject& object) { out << object.Text() << std::endl; }

void SetPlace(JsonObject& record, const RecordPlace& place) {
  const auto orNull = [](const std::string& s) { return s.empty() ? JsonValue() : JsonValue(s); };
  record.Set("port", orNull(place.port));
  // An empty channel is written as "none", not null, unlike port and target.
  record.Set("channel", place.channel.empty() ? JsonValue("none") : JsonValue(place.channel));
  record.Set("target", orNull(place.target));
  // A rate of 0 or less is written as null.
  record.Set("rate", place.rate > 0 ? JsonValue(place.rate) : JsonValue());
}

JsonObject SendRecordJson(const SendRecord& r) {
  const auto orNull = [](const std::string& s) { return s.empty() ? JsonValue() : JsonValue(s); };
  JsonObject record{{"type", "send"}, {"action", orNull(r.action)}};
  // A SendRecord is a RecordPlace, so its own fields fill the four place keys.
  SetPlace(record, r);
  record.Set("bytes", r.bytes);
  record.Set("sent", r.sent);
  record.Set("outcome", r.outcome);
  record.Set("error", orNull(r.error));
  // "note" appears only when there is one.
  if (!r.note.empty()) record.Set("note", r.note);
  return record;
}

}  // namespace printset
