/*
 * Builds the Prometheus text exposition from the polled printers and the monitor's facts. Each
 * metric is one Family, which writes its HELP and TYPE lines when constructed and then one line
 * per Add, all into the same output string. Families therefore appear in the order MetricsText
 * constructs them. Per-printer families go through the family lambda, which visits every printer
 * in inventory order, and each callback decides whether a printer gets a series at all. A printer
 * not yet polled, or not up, simply has none. The four monitor families carry no labels.
 */
#include "monitor/metrics.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>

#include "engine/report.h"
#include "link/printer_status.h"

namespace printset {

namespace {
// Seconds since the epoch with their fraction, the unit the timestamp families use.
double Seconds(std::chrono::system_clock::time_point at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// The shortest text that reads back as the same number.
std::string Number(double value) {
  char text[64];
  // to_chars with no precision gives the shortest form that reads back the same, such as 0.5 or
  // 43200; 64 chars hold any double.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// One family: its HELP and TYPE once, then its series.
class Family {
 public:
  // The header lines go out at once, so a family with no series still shows its HELP and TYPE.
  Family(std::string& out, const char* name, const char* type, const char* help) : out_(out), name_(name) {
    out_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  }
  void Add(const std::string& labels, double value) {
    out_ += name_;
    // Empty labels leave the braces out, as the monitor's own families do.
    if (!labels.empty()) out_ += "{" + labels + "}";
    out_ += " " + Number(value) + "\n";
  }

 private:
  std::string& out_;
  // Points at the caller's name, which must outlive the family; every name passed here is a
  // literal.
  const char* name_;
};

std::string Label(const char* name, const std::string& value) {
  return std::string(name) + "=\"" + LabelValue(value) + "\"";
}

std::string PrinterLabels(const PolledPrinter& p) {
  // Uses the target the last poll recorded, and falls back to the inventory's target when that is
  // empty.
  return Label("printer", p.printer.name) + "," +
         Label("target", p.last.place.target.empty() ? p.printer.target : p.last.place.target);
}

// The counters in base units, as the naming conventions ask: hours become
// seconds.
struct CounterFamily {
  const char* name;
  const char* help;
  // Multiplies the printer's count: an operating count of 12 hours becomes 43200 seconds.
  double scale;
};
constexpr CounterFamily kCounterFamilies[] = {
    {"printset_printer_fed_lines_total", "Lines of paper fed, as the printer counts them.", 1},
    {"printset_printer_head_energizing_total", "Times the print head was energized.", 1},
    {"printset_printer_cuts_total", "Cuts of the autocutter.", 1},
    {"printset_printer_operating_seconds_total", "Time the printer has been operating.", 3600},
};
// Entry i here names counter i of kMaintenanceCounters; the assertion keeps the two lengths equal.
static_assert(std::size(kCounterFamilies) == kMaintenanceCounters.size());

using Each = std::function<void(const PolledPrinter&, Family&)>;
}  // namespace

std::string LabelValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // a"b becomes a\"b, a line end becomes a backslash and n, and every other byte passes
    // unchanged.
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string MetricsText(const std::vector<PolledPrinter>& printers, const MonitorFacts& facts) {
  std::string out;
  // 2048 bytes per printer plus 2048 is only a capacity guess; the text may grow past it.
  out.reserve(printers.size() * 2048 + 2048);
  const auto family = [&](const char* name, const char* type, const char* help, const Each& each) {
    Family f(out, name, type, help);
    for (const PolledPrinter& p : printers) each(p, f);
  };
  family("printset_printer_up", "gauge",
         "1 when the printer answered its last poll or is busy with another client's job.",
         [](const PolledPrinter& p, Family& f) {
           // Not asked yet is not down: no series until its first poll.
           if (p.polled) f.Add(PrinterLabels(p), p.Up() ? 1 : 0);
         });
  family("printset_printer_busy", "gauge",
         "1 when the printer took the connection but answered nothing while it served another client.",
         [](const PolledPrinter& p, Family& f) {
           if (p.polled) f.Add(PrinterLabels(p), p.busy ? 1 : 0);
         });
  family("printset_printer_ready", "gauge",
         "1 when every status query was answered and nothing keeps it from printing.",
         [](const PolledPrinter& p, Family& f) {
           // Only a printer that is up gets a ready series; a polled printer that is down shows up
           // 0 and nothing here.
           if (p.Up()) f.Add(PrinterLabels(p), p.last.status.Ready() ? 1 : 0);
         });
  family("printset_printer_can_print", "gauge",
         "1 when nothing stops the printer printing now: ready, or only near the end of its paper.",
         [](const PolledPrinter& p, Family& f) {
           if (p.Up()) f.Add(PrinterLabels(p), p.last.status.CanPrint() ? 1 : 0);
         });
  family("printset_printer_condition", "gauge",
         "1 when the condition is set, for each condition whose status query was answered.",
         [](const PolledPrinter& p, Family& f) {
           if (!p.Up()) return;
           // replies is indexed from 0 while queries are numbered from 1, so query 1's answer is
           // replies[0]; an unanswered query gives no series rather than 0.
           for (const ConditionBits& bits : kConditionBits)
             if (p.last.status.replies[static_cast<size_t>(bits.query - 1)])
               f.Add(PrinterLabels(p) + "," + Label("condition", bits.name),
                     p.last.status.Has(bits.condition) ? 1 : 0);
         });
  family("printset_printer_info", "gauge",
         "The printer's maker, model, serial and firmware as it answered them.",
         [](const PolledPrinter& p, Family& f) {
           if (!p.identity) return;
           // A field the printer did not answer becomes an empty label value.
           const auto text = [](const std::optional<std::string>& s) { return s.value_or(""); };
           f.Add(PrinterLabels(p) + "," + Label("maker", text(p.identity->maker)) + "," +
                     Label("model", text(p.identity->model)) + "," +
                     Label("serial", text(p.identity->serial)) + "," +
                     Label("firmware", text(p.identity->firmware)),
                 1);
         });
  for (size_t i = 0; i < kMaintenanceCounters.size(); ++i) {
    const CounterFamily& c = kCounterFamilies[i];
    // The callback captures i and c by reference; that holds because family runs it at once,
    // before the loop moves on.
    family(c.name, "counter", c.help, [&](const PolledPrinter& p, Family& f) {
      if (!p.counters) return;
      const CounterValues& v = p.counters->counters[i];
      // A counter the printer reported in only one form gets only that series.
      if (v.sinceReset) f.Add(PrinterLabels(p) + "," + Label("kind", "resettable"), *v.sinceReset * c.scale);
      if (v.total) f.Add(PrinterLabels(p) + "," + Label("kind", "cumulative"), *v.total * c.scale);
    });
  }
  family("printset_printer_last_poll_timestamp_seconds", "gauge", "When the printer was last asked.",
         [](const PolledPrinter& p, Family& f) {
           if (p.polled) f.Add(PrinterLabels(p), Seconds(p.lastPoll));
         });
  family("printset_printer_condition_changed_timestamp_seconds", "gauge",
         "When the printer's condition last changed, as far as the polls saw.",
         [](const PolledPrinter& p, Family& f) {
           if (p.polled) f.Add(PrinterLabels(p), Seconds(p.since));
         });
  family("printset_printer_last_apply_timestamp_seconds", "gauge",
         "When the printer last took a profile line, from the fleet store.",
         [](const PolledPrinter& p, Family& f) {
           if (p.lastApply) f.Add(PrinterLabels(p), Seconds(*p.lastApply));
         });
  family("printset_printer_poll_duration_seconds", "gauge", "How long the printer's last poll took.",
         [](const PolledPrinter& p, Family& f) {
           if (p.polled) f.Add(PrinterLabels(p), p.last.seconds);
         });
  // Every printer gets a poll count, even one never polled, which shows 0.
  family("printset_printer_polls_total", "counter", "Polls of the printer.",
         [](const PolledPrinter& p, Family& f) { f.Add(PrinterLabels(p), static_cast<double>(p.polls)); });
  family("printset_printer_poll_errors_total", "counter",
         "Polls that could not ask the printer: refused, failed or unanswered.",
         [](const PolledPrinter& p, Family& f) { f.Add(PrinterLabels(p), static_cast<double>(p.errors)); });
  {
    Family f(out, "printset_monitor_printers", "gauge", "Printers in the inventory.");
    // Counts every inventory printer, polled or not.
    f.Add("", static_cast<double>(printers.size()));
  }
  {
    Family f(out, "printset_monitor_interval_seconds", "gauge", "How often each printer is asked.");
    f.Add("", std::chrono::duration<double>(facts.interval).count());
  }
  {
    Family f(out, "printset_monitor_inventory_reloads_total", "counter", "Inventories read again on SIGHUP.");
    f.Add("", static_cast<double>(facts.reloads));
  }
  {
    Family f(out, "printset_monitor_start_time_seconds", "gauge", "When the monitor started.");
    f.Add("", Seconds(facts.started));
  }
  return out;
}

}  // namespace printset
