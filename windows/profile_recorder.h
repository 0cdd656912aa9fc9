#pragma once
// "Record profile" in the service view, beside the channel above the
// panels: while it is on, each
// click that sends, in any window, adds its action line as the command line
// takes it, and the lines save as a profile for `printset apply`.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "actions/action.h"
#include "widgets/live_link.h"

namespace printset {

class ProfileRecorder : public QWidget, public ActionRecorder {
 public:
  // Records the clicks that send through link, which outlives it.
  ProfileRecorder(LiveLink& link, QWidget* parent);

  bool WithoutSending() const override;
  void Record(const Action& action, const Values& values, const ByteString& bytes) override;

  // The profile as it saves in `folder`: files under it relative, others
  // absolute; a click that no line repeats is a comment saying why.
  std::string Text(const std::string& folder) const;
  // Writes the profile to path; false, after telling why, when nothing is
  // recorded or the file cannot be written.
  bool Save(const std::string& path);

  // Its controls follow `previous` in the tab order.
  void FollowInTabOrder(QWidget* previous);

 private:
  void Toggle(bool on);
  void SaveClick();
  void Clear();
  void ShowLines();

  // A click as recorded: its row and values (files absolute), or the
  // reason no line can repeat it.
  struct Entry {
    const Action* action = nullptr;
    Values values;
    std::string notRecorded;
  };
  std::vector<Entry> entries_;
  LiveLink& link_;

  // objectNames RecordProfile, RecordWithoutSending, RecordedProfile,
  // SaveProfile, ClearProfile.
  QPushButton* recordButton_;
  QCheckBox* withoutSendingBox_;
  QPlainTextEdit* profileView_;
  QPushButton* saveButton_;
  QPushButton* clearButton_;
};

}  // namespace printset
