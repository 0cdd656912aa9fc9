#pragma once
// The records of what a run read from the printer, in the shapes
// reports.schema.json writes down, for every front end.
#include <string>

#include "demos/status.h"
#include "engine/report.h"
#include "link/printer_status.h"

namespace printset {

// {"type":"status", "action", "port", "answered", "ready", "online",
// "conditions", "replies", "raw", "summary"}.
JsonObject StatusJson(const std::string& action, const std::string& port, const PrinterStatus& status);

// {"type":"identity", "action", "port", "answered", "model-id", …}.
JsonObject IdentityJson(const std::string& action, const std::string& port, const PrinterIdentity& identity);

// {"type":"status-check", "action", "port", "verdict", "replies"}: the
// verdict as a word, the masked replies as numbers.
JsonObject StatusCheckJson(const std::string& action, const std::string& port, const StatusVerdict& verdict,
                           const std::string& replyDigits);

// {"type":"error", "action", "kind", "text", "exit"}: why a command did
// not do what it was asked.
JsonObject ErrorJson(const std::string& action, const std::string& kind, const std::string& text, int exit);

}  // namespace printset
