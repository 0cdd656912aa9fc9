#pragma once
// An editable drop-down box whose item index says what the user chose: a
// text the user types selects no item (ItemIndex -1) until an item is picked
// again, so a handler never takes a typed text for the item it replaced.
// userChanged tells of the user's changes only, never of a selection made
// in code, so that settings made at start or by another control send nothing.
#include <QComboBox>
#include <string>
#include <vector>

namespace printset {

class TComboBox : public QComboBox {
  Q_OBJECT
 public:
  TComboBox(QWidget* parent, const char* name, const std::vector<const char*>& items, int itemIndex,
            int dropDownCount = 8);

  int ItemIndex() const { return typed_ ? -1 : currentIndex(); }
  // A selection made in code: no change handler runs.
  void SetItemIndex(int index);
  // The text the box shows.
  std::string Text() const;
  // The text of the selected item, empty when none is selected.
  std::string ItemText() const;
  // Replaces the text as the user's typing would (selects no item, emits userChanged).
  void TypeText(const std::string& text);
  // Picks the item as the user would from the list (emits userChanged).
  void PickItem(int index);
  // Sets a starting text that is no item, without emitting userChanged.
  void SetInitialText(const std::string& text);

 signals:
  // The user picked an item or typed; its handlers run through the error guard.
  void userChanged();

 private:
  void Changed();
  bool typed_ = false;
};

}  // namespace printset
