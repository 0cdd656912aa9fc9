/*
 * Runs a script line by line against the live windows. Run splits the text into lines and strips
 * comments, and RunLine sends each line's first word through the Commands table to a member that
 * returns an empty string when it ran, or else the reason it could not. ScriptDialogs replaces the
 * on-screen boxes: it counts every box except the two success notices as a failure, and it answers
 * file dialogs from the queue that "file" lines fill. In JSON mode the constructor hooks the main
 * window's link so each send is written with the current line, control_ and action_. RunLine
 * clears both before each command, and the destructor removes the hook.
 */
#include "app/script.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "actions/action.h"
#include "actions/picture_files.h"
#include "actions/words.h"
#include "app/application.h"
#include "core/guard.h"
#include "core/numconv.h"
#include "engine/records.h"
#include "nvlogo/nvcommands.h"
#include "pictures/picture_reader.h"
#include "widgets/action_invoke.h"
#include "widgets/live_link.h"
#include "windows/feature_panels.h"

namespace printset {

namespace {
// How long wait-shown waits when the line gives no milliseconds.
constexpr int kWaitShownMs = 5000;

// Strips spaces, tabs and CRs from both ends. An all-blank string returns early, so the length
// below is only computed when a non-blank character exists: "  ab \r" gives first 2, last 3,
// length 2, "ab".
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Tabs separate words as spaces do; "#" at the start or after white space
// begins a comment.
std::string WithoutComment(std::string line) {
  // Tabs become spaces first, so the '#' test only has to look for a preceding space; a '#' inside
  // a word, as in "a#b", stays part of it.
  std::replace(line.begin(), line.end(), '\t', ' ');
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ')) {
      // Only the first qualifying '#' cuts the line; Trim then drops the blanks left before it.
      line.resize(i);
      break;
    }
  return Trim(line);
}

// Lets the event loop run for ms milliseconds: clocks and window timers.
void RunEventsFor(int ms) {
  // Pumps events in slices of at most 10 ms until the deadline so timers fire near their time, and
  // flushes the events posted meanwhile.
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
  }
}

// A box becomes a JSON record carrying the script line, or a plain "kind: text" line.
void Box(std::ostream& out, bool json, int line, const char* kind, const std::string& text) {
  if (json)
    WriteRecordLine(out, {{"type", "box"}, {"kind", kind}, {"text", text}, {"line", line}});
  else
    out << kind << ": " << text << std::endl;
}
}  // namespace

// The order must match the windows array in ScriptRunner::Window, which looks them up by index. Do
// also walks this list, so earlier windows win when it searches for a bound button.
const std::vector<std::string>& ScriptWindowNames() {
  static const std::vector<std::string> names = {"Form1", "bmf", "ledf", "nvf", "Form2"};
  return names;
}

const std::vector<ScriptRunner::Command>& ScriptRunner::Commands() {
  static const std::vector<Command> commands = {
      {"select", &ScriptRunner::Select},
      {"type", &ScriptRunner::Type},
      {"tick", &ScriptRunner::Tick},
      {"untick", &ScriptRunner::Untick},
      {"click", &ScriptRunner::Click},
      {"spin", &ScriptRunner::Spin},
      {"do", &ScriptRunner::Do},
      {"file", &ScriptRunner::File},
      {"print", &ScriptRunner::Print},
      {"list", &ScriptRunner::List},
      {"wait-shown", &ScriptRunner::WaitShown},
      {"wait", &ScriptRunner::Wait},
  };
  return commands;
}

void ScriptDialogs::ShowMessage(const std::string& text) {
  Box(out_, json, line, "information", text);
  // Only the two success notices are exempt; any other information box makes Run return kBoxShown.
  if (text != kDownloadDone && text != kDefineDone) ++failures;
}

void ScriptDialogs::ShowError(const std::string& text) {
  Box(out_, json, line, "error", text);
  ++failures;
}

// Each file dialog, whether open or save, takes the oldest queued answer. An empty queue or a
// queued "cancel" reads as a cancelled dialog.
std::optional<std::string> ScriptDialogs::OpenFileName(const std::string&) {
  if (fileAnswers.empty()) return std::nullopt;
  auto answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

ScriptRunner::ScriptRunner(Windows& windows, ScriptDialogs& dialogs, std::ostream& out, std::ostream& err,
                           Options options)
    : windows_(windows), dialogs_(dialogs), options_(options), out_(out), err_(err) {
  // Boxes follow the same output format as the rest of the run.
  dialogs_.json = options_.json;
  if (options_.json)
    windows_.Form1->Link().SetSendObserver([this](SendRecord r) {
      // A send that has no action of its own is tagged with the running "do" line's action;
      // control is JSON null when the line named no control.
      if (r.action.empty()) r.action = action_;
      JsonObject send = SendRecordJson(r);
      send.Set("line", dialogs_.line);
      send.Set("control", control_.empty() ? JsonValue() : JsonValue(control_));
      WriteRecordLine(out_, send);
    });
}

ScriptRunner::~ScriptRunner() {
  // The observer's lambda captures this, so it must not outlive the runner.
  if (options_.json) windows_.Form1->Link().SetSendObserver(nullptr);
}

void ScriptRunner::Json(const JsonObject& object) { WriteRecordLine(out_, object); }

int ScriptRunner::Run(std::istream& script) {
  std::string text{std::istreambuf_iterator<char>(script), {}};
  // A UTF-8 byte-order mark is dropped only at the very start.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  size_t at = 0;
  for (int number = 1; at < text.size(); ++number) {
    const size_t end = text.find_first_of("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    line = WithoutComment(line);
    if (line.empty()) continue;
    // Set before the line runs so that the boxes and sends it causes report this line.
    dialogs_.line = number;
    const std::string reason = RunLine(line);
    out_.flush();
    if (!reason.empty()) {
      if (options_.json) Json({{"type", "bad line"}, {"line", number}, {"reason", reason}});
      err_ << "script:" << number << ": " << reason << std::endl;
      // A line that cannot run ends the script whatever stopOnError says.
      return kLineFailed;
    }
    // With stopOnError the run stops after the first line that showed a problem box; otherwise it
    // runs on and returns kBoxShown at the end.
    if (dialogs_.failures > 0 && options_.stopOnError) return kBoxShown;
    // Closing the main window ends the program, and so the script.
    if (windows_.Form1->Closed()) break;
  }
  return dialogs_.failures > 0 ? kBoxShown : 0;
}

std::string ScriptRunner::RunLine(const std::string& line) {
  // The first word is the command. getline keeps the rest with its leading space, which Trim
  // removes; a bare command gets "".
  std::istringstream words(line);
  std::string command, rest;
  words >> command;
  std::getline(words, rest);
  // Cleared so that sends from this line are not credited to the previous line's control or
  // action.
  control_.clear();
  action_.clear();
  for (const Command& c : Commands())
    if (command == c.name) return (this->*c.run)(Trim(rest));
  return "unknown command '" + command + "'";
}

// Finds the window at the same position as the name in ScriptWindowNames, or returns nullptr for
// an unknown name.
QWidget* ScriptRunner::Window(const std::string& instance) const {
  QWidget* windows[] = {windows_.Form1.get(), windows_.bmf.get(), windows_.ledf.get(), windows_.nvf.get(),
                        windows_.Form2.get()};
  const auto& names = ScriptWindowNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == instance) return windows[i];
  return nullptr;
}

std::string ScriptRunner::Wait(const std::string& rest) {
  auto ms = TryStrToInt(rest);
  // A missing, non-numeric or negative count is refused.
  if (!ms || *ms < 0) return "wait needs one number of milliseconds";
  RunEventsFor(*ms);
  return {};
}

std::string ScriptRunner::WaitShown(const std::string& rest) {
  std::istringstream parts(rest);
  std::string instance, msText, extra;
  parts >> instance >> msText >> extra;
  QWidget* window = Window(instance);
  if (!window) return "wait-shown needs a window: Form1, bmf, ledf, nvf or Form2";
  // With no count the default applies; words after the count are refused.
  const auto ms = msText.empty() ? std::optional<int>(kWaitShownMs) : TryStrToInt(msText);
  if (!ms || *ms < 0 || !extra.empty())
    return "wait-shown takes a window and at most a number of milliseconds";
  QDeadlineTimer deadline(*ms);
  // Returns as soon as the window shows. If it never shows, the line fails once the deadline
  // passes.
  while (!window->isVisible() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!window->isVisible()) return "'" + instance + "' did not open within " + std::to_string(*ms) + " ms";
  return {};
}

std::string ScriptRunner::File(const std::string& rest) {
  if (rest.empty()) return "file needs a path or 'cancel'";
  // "cancel" queues an empty answer; any other text, spaces included, is queued as the path.
  if (rest == "cancel")
    dialogs_.fileAnswers.push_back(std::nullopt);
  else
    dialogs_.fileAnswers.push_back(rest);
  return {};
}

// An action with the main window's channel, as its button would run it.
std::string ScriptRunner::Do(const std::string& rest) {
  std::istringstream in(rest);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return "do needs an action (printset actions lists them)";
  // Scripts written before the status of any port keep the status window's exchange.
  if (words[0] == "status") words[0] = "status-check";
  // A run option such as a port is refused, since "do" always uses the main window's channel.
  if (const auto option = OptionAmong(words, RunOptions()))
    return "do takes the main window's channel, not " + *option;
  const Action* found = FindAction(words[0]);
  if (!found) return UnknownAction(words[0]);
  const Action& action = *found;
  std::string error;
  auto values = ParseActionWords(action, {words.begin() + 1, words.end()}, error);
  if (!values) return error;
  // "do nv-logo-store" reads what the window's open button reads.
  values->picture = PictureFiles(&LoadPictureFile);
  action_ = action.id;
  // As the action's button runs it, with the button's checks; an action no
  // button runs reads the main window's selectors.
  Binding binding{action.id, PortCheckAt::Never, ChannelNames::SelectedEntries};
  control_.clear();
  // Takes the first widget bound to this action, going through the windows in ScriptWindowNames
  // order. Its binding brings the button's checks, and its name goes into control_ for the send
  // records.
  for (const std::string& instance : ScriptWindowNames())
    for (QWidget* w : Window(instance)->findChildren<QWidget*>())
      if (auto bound = BindingOf(w); bound && bound->action == action.id && control_.empty()) {
        binding = *bound;
        control_ = instance + "." + w->objectName().toStdString();
      }
  // An action delivered as a window only opens that window; nothing is sent.
  if (action.delivery == Delivery::OpenWindow) {
    windows_.Form1->Panels->OpenWindow(action.id);
    return {};
  }
  ActionResult result;
  Guarded([&] {
    result = InvokeAction(windows_.Form1->Link(), windows_.Form1.get(), binding, [&] { return *values; });
  });
  // An empty verdict leaves nothing to report.
  if (result.verdict.empty()) return {};
  if (!options_.json) {
    out_ << "status: " << result.verdict << std::endl;
    return {};
  }
  const RecordPlace port = PlaceOfLink(windows_.Form1->Link().Link(), windows_.Form1->PortText(), "");
  // A status-check verdict is reported with its reply digits. Otherwise the record dereferences
  // run.status, so a non-empty verdict without run.verdict must carry a status.
  JsonObject record = result.run.verdict
                          ? StatusCheckJson(action.id, port, *result.run.verdict, result.run.replyDigits)
                          : StatusJson(action.id, port, *result.run.status);
  record.Set("line", dialogs_.line);
  record.Set("text", result.verdict);
  WriteRecordLine(out_, record);
  return {};
}

}  // namespace printset
