#pragma once
// The status and identity as people read them: one line per condition or
// value, and a one-line summary of the status.
#include <string>
#include <vector>

#include "link/printer_status.h"

namespace printset {

inline constexpr const char* kNoAnswer = "no answer";
inline constexpr const char* kReadyToPrint = "ready to print";

// "ready to print", "not ready: cover open, paper end" or "no answer"; a
// reading answered in part names the queries that went unanswered ("not
// ready: cover open; no answer to DLE EOT 3, 4").
std::string StatusSummary(const PrinterStatus& status);
// One word for lists of printers, the same in discover, the Find dialog
// and fleets: the worst condition by its name ("paper-end" before
// "cover-open" before "offline", "paper-near-end" last), "ready", or
// "no-status" where a query went unanswered and nothing answered is amiss.
std::string StatusWord(const PrinterStatus& status);
// "cover open: yes" for each condition ("no answer" where its query went
// unanswered), then the summary.
std::vector<std::string> StatusLines(const PrinterStatus& status);
// "model id: 66" … "serial number: S-77"; "no answer" for a query unanswered.
std::vector<std::string> IdentityLines(const PrinterIdentity& identity);
// Any identity query answered.
bool AnyAnswer(const PrinterIdentity& identity);
inline constexpr const char* kNotAnswered = "not answered";
// "fed lines: 1234 (since reset 34)" for each counter; "not answered" for
// a value the printer did not give.
std::vector<std::string> CounterLines(const PrinterCounters& counters);

}  // namespace printset
