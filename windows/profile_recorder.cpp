/*
 * Records the action lines of sending clicks and turns them into profile text. The record button's
 * toggle sets this recorder on the LiveLink or clears it there. Record stores each click's action
 * and values, with file paths absolute, and uses Mismatch to test whether a line would rebuild the
 * same bytes. Text writes each entry either as a joined words line or as a comment giving the
 * reason. ShowLines displays that text with an empty folder, and Save writes it relative to the
 * profile's folder.
 */
#include "windows/profile_recorder.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "actions/action_line.h"
#include "actions/picture_files.h"
#include "actions/words.h"
#include "core/dialogs.h"
#include "core/errors.h"
#include "pictures/picture_reader.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
constexpr const char* kProfileFilter = "Profiles (*.profile)|*.profile";
constexpr const char* kNothingRecorded =
    "Nothing is recorded yet: turn on Record profile and click the settings to send.";

// Gives a control its script name and spoken name, and uses one English description as both its
// tooltip and its screen-reader description.
void Name(QWidget* control, const char* name, const QString& spoken, const char* description) {
  control->setObjectName(name);
  control->setAccessibleName(spoken);
  control->setAccessibleDescription(U(description));
  control->setToolTip(U(description));
}

// Why the line of these values would not do what the click did, or nothing:
// the line is read back as `printset apply` reads it, pictures and all, and
// must build the very bytes the click built.
std::string Mismatch(const Action& action, const Values& values, const ByteString& bytes) {
  // A file parameter without a value means the click used the window's own picture, which no line
  // can name, so the check stops before building any words.
  for (const Parameter& p : action.parameters)
    if (p.kind == ParamKind::File && !values.Has(p.name))
      return "the picture is the window's own, with no file a line could name; open a picture file first";
  std::string error;
  const auto words = ActionWords(action, values, error);
  if (!words) return error;
  if (!WordsLine(*words)) return "a value holds a double quote or a line break";
  // Only the words after the first are parsed back, so the values tested are the ones the line
  // carries rather than the window's.
  auto read = ParseActionWords(action, {words->begin() + 1, words->end()}, error);
  if (!read) return error;
  read->picture = PictureFiles(&LoadPictureFile);
  // Any failure while building becomes the reason: an AppError gives its shell text, and any other
  // exception gives its what().
  try {
    if (action.build(*read) != bytes) return "the line would send other bytes than the click did";
  } catch (const AppError& e) {
    return e.ShellText();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string Comment(const std::string& id, std::string reason) {
  // Line breaks become spaces so the reason stays on its single comment line; otherwise the rest
  // of it would start a line of its own in the profile.
  for (char& c : reason)
    if (c == '\n' || c == '\r') c = ' ';
  return "# not recorded: " + id + ": " + reason;
}
}  // namespace

ProfileRecorder::ProfileRecorder(LiveLink& link, QWidget* parent) : QWidget(parent), link_(link) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  recordButton_ = new QPushButton(U("Record profile"), this);
  recordButton_->setCheckable(true);
  Name(recordButton_, "RecordProfile", U("Record profile"),
       "While on, each click that sends adds its action line to the profile");
  withoutSendingBox_ = new QCheckBox(U("Record without sending"), this);
  Name(withoutSendingBox_, "RecordWithoutSending", U("Record without sending"),
       "A click adds its line and sends nothing");
  profileView_ = new QPlainTextEdit(this);
  profileView_->setReadOnly(true);
  profileView_->setTabChangesFocus(true);
  profileView_->setLineWrapMode(QPlainTextEdit::NoWrap);
  profileView_->setMinimumWidth(160);
  profileView_->setPlaceholderText(
      U("While Record profile is on, each click that sends adds its line here."));
  Name(profileView_, "RecordedProfile", U("Recorded profile"),
       "The recorded action lines, as printset apply reads them");
  saveButton_ = new QPushButton(U("Save profile…"), this);
  Name(saveButton_, "SaveProfile", U("Save profile"), "Save the recorded lines as a .profile file");
  clearButton_ = new QPushButton(U("Clear"), this);
  Name(clearButton_, "ClearProfile", U("Clear profile"), "Forget the recorded lines");

  // The controls in a column, the lines beside them.
  auto* controls = new QVBoxLayout;
  controls->addWidget(recordButton_);
  controls->addWidget(withoutSendingBox_);
  controls->addStretch(1);
  controls->addWidget(saveButton_);
  controls->addWidget(clearButton_);
  row->addLayout(controls);
  row->addWidget(profileView_, 1);
  FollowInTabOrder(recordButton_);

  connect(recordButton_, &QPushButton::toggled, this, [this](bool on) { Toggle(on); });
  OnClick(saveButton_, [this] { SaveClick(); });
  OnClick(clearButton_, [this] { Clear(); });
}

void ProfileRecorder::FollowInTabOrder(QWidget* previous) {
  for (QWidget* next : {static_cast<QWidget*>(recordButton_), static_cast<QWidget*>(withoutSendingBox_),
                        static_cast<QWidget*>(profileView_), static_cast<QWidget*>(saveButton_),
                        static_cast<QWidget*>(clearButton_)}) {
    setTabOrder(previous, next);
    previous = next;
  }
}

// Turning recording off only detaches the recorder from the link; the entries stay until Clear.
void ProfileRecorder::Toggle(bool on) { link_.SetRecorder(on ? this : nullptr); }

bool ProfileRecorder::WithoutSending() const { return withoutSendingBox_->isChecked(); }

void ProfileRecorder::Record(const Action& action, const Values& values, const ByteString& bytes) {
  Entry entry;
  entry.action = &action;
  entry.values = values;
  // Paths are stored absolute so that Text can later express them against whichever folder the
  // profile is saved in.
  for (const Parameter& p : action.parameters)
    if (p.kind == ParamKind::File && entry.values.Has(p.name))
      entry.values.Set(p.name, PathFromFolder(entry.values.Text(p.name), ""));
  entry.notRecorded = Mismatch(action, entry.values, bytes);
  // The line names the file; the window's picture stays the window's.
  entry.values.picture = nullptr;
  entries_.push_back(std::move(entry));
  ShowLines();
}

std::string ProfileRecorder::Text(const std::string& folder) const {
  std::string text;
  for (const Entry& e : entries_) {
    std::string line;
    if (e.notRecorded.empty()) {
      Values v = e.values;
      for (const Parameter& p : e.action->parameters)
        if (p.kind == ParamKind::File && v.Has(p.name)) v.Set(p.name, PathFromFolder(v.Text(p.name), folder));
      std::string error;
      const auto words = ActionWords(*e.action, v, error);
      // A failure to make or join the words still yields a comment, so each entry gives exactly
      // one line.
      const auto joined = words ? WordsLine(*words) : std::nullopt;
      line = joined ? *joined : Comment(e.action->id, error);
    } else {
      line = Comment(e.action->id, e.notRecorded);
    }
    text += line + "\n";
  }
  return text;
}

bool ProfileRecorder::Save(const std::string& path) {
  // Comment lines alone make no profile, so nothing is written unless at least one entry passed
  // the check.
  const bool anyLine =
      std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.notRecorded.empty(); });
  if (!anyLine) {
    dialogs().ShowMessage(kNothingRecorded);
    return false;
  }
  std::error_code ignored;
  // On error, absolute returns an empty path, which leaves the folder empty, the same folder the
  // view uses.
  const std::string folder = std::filesystem::absolute(path, ignored).parent_path().string();
  const std::string text = Text(folder);
  // Binary mode keeps the line ends as written, and trunc replaces any earlier file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // The stream is tested after close so that a failure while flushing is caught too.
  if (!out) {
    dialogs().ShowMessage("Cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

void ProfileRecorder::SaveClick() {
  auto name = dialogs().SaveFileName(kProfileFilter);
  if (!name) return;
  // A name without an extension gets .profile; any other extension is kept.
  if (std::filesystem::path(*name).extension().empty()) *name += ".profile";
  Save(*name);
}

void ProfileRecorder::Clear() {
  entries_.clear();
  ShowLines();
}

void ProfileRecorder::ShowLines() {
  profileView_->setPlainText(QString::fromStdString(Text("")));
  profileView_->moveCursor(QTextCursor::End);
}

}  // namespace printset
