#include "widgets/combobox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "core/guard.h"
#include "widgets/vcl.h"

namespace printset {

namespace {

// The box's edit. Keys reach it from the box as well as directly, so the
// rule lives here.
class TComboEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Alt+letter is the window's accelerator, not text: typed, it would
    // turn the selected item into a typed text that selects nothing.
    if (IsAltCharacter(event)) {
      event->ignore();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

}  // namespace

TComboBox::TComboBox(QWidget* parent, const char* name, const std::vector<const char*>& items, int itemIndex,
                     int dropDownCount)
    : QComboBox(parent) {
  setObjectName(name);
  auto* edit = new TComboEdit(this);
  edit->setPalette(palette());
  setLineEdit(edit);
  setInsertPolicy(QComboBox::NoInsert);
  // No inline completion: a typed text must stay as typed.
  setCompleter(nullptr);
  setMaxVisibleItems(dropDownCount);
  for (const char* item : items) addItem(QString::fromUtf8(item));
  setCurrentIndex(itemIndex);
  if (itemIndex < 0) setEditText(QString());

  // Qt picks the item matching the typed text when editing finishes (Enter
  // or leaving the box); here a typed text stays typed.
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
    typed_ = true;
    Changed();
  });
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    typed_ = false;
    setEditText(itemText(index));
    Changed();
  });
}

void TComboBox::SetItemIndex(int index) {
  typed_ = false;
  setCurrentIndex(index);
  // Picking the item already current must still drop a typed text.
  setEditText(index < 0 ? QString() : itemText(index));
}

std::string TComboBox::Text() const { return currentText().toStdString(); }

std::string TComboBox::ItemText() const {
  const int index = ItemIndex();
  return index < 0 ? std::string() : itemText(index).toStdString();
}

void TComboBox::TypeText(const std::string& text) {
  typed_ = true;
  setEditText(QString::fromStdString(text));
  Changed();
}

void TComboBox::PickItem(int index) {
  SetItemIndex(index);
  Changed();
}

void TComboBox::SetInitialText(const std::string& text) {
  typed_ = true;
  setEditText(QString::fromStdString(text));
}

void TComboBox::Changed() {
  Guarded([this] { emit userChanged(); });
}

}  // namespace printset
