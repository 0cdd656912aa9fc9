/*
 * Implements printset forget. It parses the words against ForgetRow, opens the fleet store
 * read-write, resolves the word to exactly one stored printer, asks the store to forget that
 * printer's key, and reports how many lines were dropped, as text or as one JSON record. Help is
 * answered before any parsing. Any EFleetStore thrown while listing or forgetting becomes
 * StoreCommandFailed's exit status. Both the help text and the parser read the same row, so the
 * options listed are the ones the parser accepts.
 */
#include "cli/forget_command.h"

#include <ostream>

#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/stored_printers.h"
#include "cli/subcommands.h"
#include "engine/report.h"

namespace printset {

const Action& ForgetRow() {
  // Built on the first call and kept for the whole process, so ForgetHelp and RunForgetCommand
  // read the same parameter list.
  static const Action row{kForgetCommand,
                          "Drop all the fleet store holds of a printer",
                          {PrinterParameter("the printer by its name, serial or target"), StateParameter(),
                           RunParameter("report"), RunParameter("help")}};
  return row;
}

std::string ForgetHelp() {
  std::string options;
  for (const Parameter& p : ForgetRow().parameters) options += ParameterLine(p);
  return UsageLines(ForgetRow()) + R"(

Drops every line the fleet store recorded for the printer, and the printer
itself, so that the next printset apply sends it every line of its profile:
after a factory reset, or for a printer that left the fleet. The printer is
named as printset history shows it: its name, its serial or its target. A
name several printers share is refused with each of them listed; name one
by its serial or target instead.

Values:
)" + options +
         R"(
    forgot front 127.0.0.1:9100 (serial S-77): 12 lines dropped

--report json gives one "forgotten" record. Exit status: 0 forgotten, 1 no
store, a printer the store does not know or a store that cannot be
written, 2 a bad command line or a name several printers share.
)";
}

int RunForgetCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  // Read from the raw words before parsing, so a bad command line is still answered in JSON when
  // --report json was given.
  const bool json = WantsJson(words);
  // Help is checked before the parse, so it is printed even beside words the parser would refuse.
  if (AsksHelp(words)) {
    out << ForgetHelp();
    return 0;
  }
  std::string error;
  const auto v =
      ParseActionWords(ForgetRow(), std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!v) return BadCommandLine(kForgetCommand, error, json, out, err);
  const std::string word = v->Text("printer");
  // Read-write because Forget changes the store; StoreOrTell is handed the streams and the json
  // flag, so only the status is returned here.
  const auto store = StoreOrTell(kForgetCommand, v->Text("state"), StoreAccess::ReadWrite, json, out, err);
  if (!store) return 1;
  try {
    // A name can match several printers: none is an unknown printer, and more than one is refused
    // with each of them listed, so a shared name never forgets a printer the user did not single
    // out.
    const std::vector<StoredPrinter> named = PrintersNamed(store->Printers(), word);
    if (named.empty()) return UnknownPrinter(kForgetCommand, word, *store, json, out, err);
    if (named.size() > 1) {
      std::string which;
      // The separator goes in only once which is non-empty; two matches give "A, B".
      for (const StoredPrinter& p : named) which += (which.empty() ? "" : ", ") + PrinterText(p);
      return BadCommandLine(kForgetCommand,
                            "'" + word + "' names " + std::to_string(named.size()) + " printers: " + which +
                                "; name one by its serial or target",
                            json, out, err);
    }
    const StoredPrinter& printer = named.front();
    // An empty optional means the key was gone by the time Forget ran; otherwise it holds the
    // count of lines dropped.
    const std::optional<int> dropped = store->Forget(printer.key);
    // Another process forgot it in the meantime.
    if (!dropped) return UnknownPrinter(kForgetCommand, word, *store, json, out, err);
    if (json) {
      JsonObject record{{"type", "forgotten"}};
      SetStoredPrinter(record, printer);
      record.Set("lines", *dropped);
      record.Set("time", RecordTime());
      WriteRecordLine(out, record);
    } else {
      // Only exactly 1 reads "line"; 0 and 12 both read "lines".
      out << "forgot " << PrinterText(printer) << ": " << *dropped << (*dropped == 1 ? " line" : " lines")
          << " dropped; the next apply sends it every line" << std::endl;
    }
  } catch (const EFleetStore& e) {
    return StoreCommandFailed(kForgetCommand, e.what(), json, out, err);
  }
  return 0;
}

}  // namespace printset
