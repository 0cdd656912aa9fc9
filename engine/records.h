#pragma once
// The records of what a run read from the printer, in the shapes
// reports.schema.json writes down, for every front end.
#include <string>

#include "demos/status.h"
#include "engine/report.h"
#include "link/printer_status.h"

namespace printset {

// Each names the printer as a send record does: "port", "channel",
// "target" and "rate".

// {"type":"status", "action", place, "answered", "ready", "online",
// "conditions", "replies", "raw", "summary"}.
JsonObject StatusJson(const std::string& action, const RecordPlace& place, const PrinterStatus& status);

// {"type":"identity", "action", place, "answered", "model-id", …}.
JsonObject IdentityJson(const std::string& action, const RecordPlace& place, const PrinterIdentity& identity);

// {"type":"counters", "action", place, "answered", "fed-lines":
// {"since-reset", "total"}, …}: null for a value not answered.
JsonObject CountersJson(const std::string& action, const RecordPlace& place, const PrinterCounters& counters);

// {"type":"status-check", "action", place, "verdict", "replies"}: the
// verdict as a word, the masked replies as numbers.
JsonObject StatusCheckJson(const std::string& action, const RecordPlace& place, const StatusVerdict& verdict,
                           const std::string& replyDigits);

// {"type":"error", "action", "kind", "text", "exit"}: why a command did
// not do what it was asked.
JsonObject ErrorJson(const std::string& action, const std::string& kind, const std::string& text, int exit);

}  // namespace printset
