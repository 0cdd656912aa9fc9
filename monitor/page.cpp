/*
 * Renders the status page for a person: one HTML table of the printers, sorted so those needing a
 * hand come first, which reloads itself about once per poll interval. RowClass picks each row's
 * class from its poll state, and Rank turns that class into the sort order. Html escapes the text
 * taken from the inventory and the printer before it goes into the markup.
 */
#include <algorithm>

#include "engine/report.h"
#include "monitor/metrics.h"

namespace printset {

namespace {
std::string Html(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Escapes the characters that would end an element or a quoted attribute: "a<b" becomes
    // "a&lt;b".
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The class of a row: its colour, which the word beside it repeats.
const char* RowClass(const PolledPrinter& p) {
  // Order matters: an unpolled printer is unknown and a busy one is busy before its last status is
  // grouped.
  if (!p.polled) return "unknown";
  if (p.busy) return "busy";
  const StatusGroup group = GroupOf(p.last);
  if (group == StatusGroup::Ready) return "ok";
  if (group == StatusGroup::NearEnd) return "warn";
  return "bad";
}

int Rank(const PolledPrinter& p) {
  const std::string c = RowClass(p);
  // Lower ranks sort first: bad 0, warn 1, busy 2, unknown 3, ok 4.
  return c == "bad" ? 0 : c == "warn" ? 1 : c == "busy" ? 2 : c == "unknown" ? 3 : 4;
}
}  // namespace

std::string StatusPage(const std::vector<PolledPrinter>& printers, const MonitorFacts& facts) {
  // Pointers sort the rows without copying the printers, which must stay alive until the page is
  // built.
  std::vector<const PolledPrinter*> rows;
  for (const PolledPrinter& p : printers) rows.push_back(&p);
  // What needs a hand first; within a kind, the inventory's order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto* a, const auto* b) { return Rank(*a) < Rank(*b); });
  // At least five seconds: an interval of 2 s refreshes every 5 s, and one of 60000 ms every 60 s.
  const auto refresh =
      std::max<long long>(5, std::chrono::duration_cast<std::chrono::seconds>(facts.interval).count());
  std::string out = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>printset monitor</title>
<meta http-equiv="refresh" content=")" +
                    std::to_string(refresh) +
                    R"(">
<style>
body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}
th,td{border:1px solid #999;padding:.2em .5em;text-align:left}
tr.bad td.c{background:#f4b6b6}tr.warn td.c{background:#f6e3a1}tr.ok td.c{background:#c8ebc8}
tr.busy td.c{background:#cddcf4}tr.unknown td.c{background:#ddd}
</style></head><body>
<h1>Printers</h1>
<p>)" + std::to_string(printers.size()) +
                    " printers, each asked every " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(facts.interval).count()) +
                    R"( s. <a href="/metrics">Metrics</a></p>
<table>
<tr><th>Printer</th><th>Target</th><th>Condition</th><th>What is wrong</th><th>Since</th><th>Last poll</th><th>Model</th><th>Serial</th><th>Last apply</th></tr>
)";
  for (const PolledPrinter* p : rows) {
    // Left empty for a printer never polled or busy with another client, whose last poll got no
    // status answer.
    const std::string wrong = p->polled && !p->busy ? ConditionsText(p->last) : "";
    // Takes a pointer to one optional field of PrinterIdentity, so model and serial share the same
    // missing-value check.
    const auto field = [&](const std::optional<std::string> PrinterIdentity::*member) {
      return p->identity && (*p->identity.*member) ? Html(*(*p->identity.*member)) : std::string();
    };
    out += std::string("<tr class=\"") + RowClass(*p) + "\"><td>" + Html(p->printer.name) + "</td><td>" +
           Html(p->printer.target) + "</td><td class=\"c\">" + Html(p->Condition()) + "</td><td>" +
           Html(wrong) + "</td><td>" + (p->polled ? RecordTime(p->since) : "") + "</td><td>" +
           (p->polled ? RecordTime(p->lastPoll) : "") + "</td><td>" + field(&PrinterIdentity::model) +
           "</td><td>" + field(&PrinterIdentity::serial) + "</td><td>" +
           (p->lastApply ? RecordTime(*p->lastApply) : "") + "</td></tr>\n";
  }
  out += "</table>\n</body></html>\n";
  return out;
}

}  // namespace printset
