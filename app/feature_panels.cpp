/*
 * Builds the hidden feature panels from the PanelControls() table, one widget per row, and keeps
 * them in controls_ at the row's index. Each later step finds its widget through that shared
 * index. WireEnableRules ties every panel box to the rows that name it as their panel. WireClicks
 * gives each button its action, its window or a local handler. Read collects an action's parameter
 * values from the rows that feed it. Creation must finish before either wiring step runs.
 */
#include "app/feature_panels.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "actions/action.h"
#include "app/form1.h"
#include "app/panel_controls.h"
#include "core/dialogs.h"
#include "nvlogo/bmp.h"
#include "nvlogo/geometry.h"
#include "nvlogo/picture_image.h"
#include "nvlogo/picture_reader.h"
#include "widgets/action_invoke.h"
#include "widgets/combobox.h"
#include "widgets/live_link.h"
#include "widgets/updown.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// An image control takes the size of its picture.
void SetPicture(QLabel* image, const QImage& picture) {
  // The label is resized to the picture. bbnClick later measures the label, so it measures the
  // picture.
  image->setPixmap(QPixmap::fromImage(picture));
  image->resize(picture.size());
}

// A blank picture of the size the image control starts with.
QImage Blank(QSize size, bool mono) {
  // A mono picture is filled with pixel index 1, a colour picture with white.
  QImage image(size, mono ? QImage::Format_Mono : QImage::Format_RGB888);
  if (mono)
    image.fill(1);
  else
    image.fill(Qt::white);
  return image;
}

// The objectName of a button of an action is the control in its row.
std::string ButtonName(const Action& action) { return action.control.substr(action.control.find('.') + 1); }
}  // namespace

FeaturePanels::FeaturePanels(TForm1& form) : QWidget(&form), form_(form) {
  setObjectName("hiddenControls");
  hide();
  // CreateControls must come first: both wiring steps index controls_ by row.
  CreateControls();
  WireEnableRules();
  WireClicks();
}

void FeaturePanels::CreateControls() {
  setFont(FontPixels("宋体", 14));
  setGeometry(0, 0, 1100, 760);
  radioGroup_ = new QButtonGroup(this);
  OpenDialog1.Filter = PictureFilter();
  QWidget* previous = nullptr;
  for (const PanelControl& row : PanelControls()) {
    // previous is handed on so that a Spinner row can reach the edit made just before it.
    previous = Make(row, previous);
    controls_.push_back(previous);
  }
}

QWidget* FeaturePanels::Make(const PanelControl& row, QWidget* previous) {
  const Action* action = row.action ? FindAction(row.action) : nullptr;
  if (row.action && !action) throw std::logic_error(std::string("no action ") + row.action);
  // An explicit row name wins. Otherwise the name comes from the action's control. The text falls
  // back to the action's caption, then to an empty string.
  const std::string name = row.name ? row.name : ButtonName(*action);
  const char* text = row.text ? row.text : action ? action->caption.c_str() : "";
  QWidget* made = nullptr;
  switch (row.kind) {
    case ControlKind::PanelBox:
    case ControlKind::Check:
      made = MakeCheck(this, name.c_str(), text, row.place);
      break;
    case ControlKind::Button:
      made = MakeButton(this, name.c_str(), text, row.place);
      break;
    case ControlKind::Box: {
      std::vector<const char*> items = row.items;
      // A box with no listed items takes the captions of the parameter that its first feed names,
      // in the parameter's order.
      if (items.empty())
        for (const ChoiceItem& item : FindAction(row.feeds[0].action)->Param(row.feeds[0].parameter)->items)
          items.push_back(item.caption);
      auto* box = new TComboBox(this, name.c_str(), items, row.itemIndex);
      box->setGeometry(row.place);
      if (row.maxLength) box->lineEdit()->setMaxLength(row.maxLength);
      if (row.text) box->SetInitialText(row.text);
      made = box;
      break;
    }
    case ControlKind::Edit: {
      QLineEdit* edit = MakeEdit(this, name.c_str(), text, row.place);
      if (row.maxLength) edit->setMaxLength(row.maxLength);
      // Only rows marked kReadOnly become read-only. Every other edit is made editable.
      edit->setReadOnly(row.look & kReadOnly);
      made = edit;
      break;
    }
    case ControlKind::Spinner: {
      auto* buddy = qobject_cast<QLineEdit*>(previous);
      // A spinner must come directly after its edit row. Its start value is the edit's text as a
      // number, and QString::toInt gives 0 for text that is not a number.
      if (!buddy) throw std::logic_error(name + " follows no edit");
      made = new TUpDown(this, name.c_str(), buddy, row.low, row.high, buddy->text().toInt());
      made->setGeometry(row.place);
      break;
    }
    case ControlKind::Label:
      made = MakeLabel(this, name.c_str(), text, row.place);
      break;
    case ControlKind::Radio: {
      auto* radio = MakeControl<QRadioButton>(this, name.c_str(), U(text), row.place);
      radioGroup_->addButton(radio);
      made = radio;
      break;
    }
    case ControlKind::Picture: {
      auto* image = new QLabel(this);
      image->setObjectName(QString::fromStdString(name));
      image->move(row.place.topLeft());
      SetPicture(image, Blank(row.place.size(), row.look & kMono));
      made = image;
      break;
    }
  }
  // Panel boxes are always bold. Other rows are bold only when marked kBold. The look flags apply
  // in this order, so a hidden or never-enabled control still gets its font and colour.
  if (row.kind == ControlKind::PanelBox || (row.look & kBold)) made->setFont(FontPixels("宋体", 14, true));
  if (row.look & kRed) SetTextColor(made, Qt::red);
  if (row.look & kBlue) SetTextColor(made, Qt::blue);
  // kTicked rows are made ticked here, after creation.
  if (row.look & kTicked) qobject_cast<QAbstractButton*>(made)->setChecked(true);
  if (row.look & kHidden) made->hide();
  if (row.look & kNeverEnabled) made->setEnabled(false);
  return made;
}

// Every control of a panel waits for its box; ticking the box may also
// select the channel the panel's device is on.
void FeaturePanels::WireEnableRules() {
  const std::vector<PanelControl>& rows = PanelControls();
  for (size_t b = 0; b < rows.size(); ++b) {
    if (rows[b].kind != ControlKind::PanelBox) continue;
    std::vector<QWidget*> controls;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].panel && rows[i].panel == std::string(rows[b].name)) controls.push_back(controls_[i]);
    // The panel starts disabled until its box is ticked. The lambda captures the list by value, so
    // it holds its own copy after this loop ends.
    for (QWidget* c : controls) c->setEnabled(false);
    auto* box = qobject_cast<QCheckBox*>(controls_[b]);
    connect(box, &QCheckBox::toggled, this, [this, controls, preset = rows[b].preset](bool ticked) {
      Guarded([&] {
        for (QWidget* c : controls) c->setEnabled(ticked);
        // The preset channel is selected only on ticking, never on unticking.
        if (ticked && preset) form_.SelectChannel(preset->port, preset->rate);
      });
    });
  }
}

// A button of an action runs it with what the controls feeding it hold, or
// opens its window; the others do their own.
void FeaturePanels::WireClicks() {
  const std::vector<PanelControl>& rows = PanelControls();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind != ControlKind::Button) continue;
    auto* button = qobject_cast<QAbstractButton*>(controls_[i]);
    if (const char* id = rows[i].action) {
      const Action& action = *FindAction(id);
      DescribeControl(button, action);
      // Clicks are bound to the action id, not to the Action object. Read gathers the controls'
      // current values at each click, not at wiring time.
      if (action.delivery == Delivery::OpenWindow)
        OnClick(button, [this, id] { OpenWindow(id); });
      else
        OnClick(button,
                [this, id] { InvokeAction(form_.Link(), &form_, id, [this, id] { return Read(id); }); });
    } else if (rows[i].click == LocalClick::LoadPicture) {
      OnClick(button, [this] { bbnClick(); });
    } else if (rows[i].click == LocalClick::CloseWindow) {
      OnClick(button, [this] { form_.close(); });
    }
  }
}

Values FeaturePanels::Read(const std::string& id) const {
  Values values;
  const Action& action = *FindAction(id);
  // Radio buttons feeding one parameter: how many came so far, and whether
  // one of them was ticked.
  struct Radios {
    int position = 0;
    bool ticked = false;
    const char* zeroWhenNone = nullptr;
  };
  std::map<std::string, Radios> radios;
  const std::vector<PanelControl>& rows = PanelControls();
  for (size_t i = 0; i < rows.size(); ++i) {
    // One row may feed several actions. Only feeds naming id count, and each control kind gives
    // its own form of value.
    for (const Feed& feed : rows[i].feeds) {
      if (feed.action != id) continue;
      QWidget* control = controls_[i];
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        values.Set(feed.parameter, edit->text().toStdString());
      } else if (auto* box = qobject_cast<TComboBox*>(control)) {
        // A choice is its item's value; a text goes as typed.
        const bool choice = action.Param(feed.parameter)->kind == ParamKind::Choice;
        values.Set(feed.parameter, choice ? ChoiceValue(id, feed.parameter, box->ItemIndex()) : box->Text());
      } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // Radio buttons that feed one parameter are numbered in table order. The ticked one's
        // number is its choice index, so the third radio of a group gives ChoiceValue(id,
        // parameter, 2).
        Radios& group = radios[feed.parameter];
        group.zeroWhenNone = feed.zeroWhenNone;
        if (radio->isChecked()) {
          values.Set(feed.parameter, ChoiceValue(id, feed.parameter, group.position));
          group.ticked = true;
        }
        ++group.position;
      } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // A check box sends "on" or "off", never its caption.
        values.Set(feed.parameter, check->isChecked() ? "on" : "off");
      }
    }
  }
  // With no radio button ticked no line has a length, so none is printed.
  for (const auto& [parameter, group] : radios)
    if (!group.ticked && group.zeroWhenNone) {
      values.Set(parameter, ChoiceValue(id, parameter, 0));
      values.Set(group.zeroWhenNone, "0");
    }
  return values;
}

template <class T>
T* FeaturePanels::Control(const char* name) const {
  const std::vector<PanelControl>& rows = PanelControls();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name && rows[i].name == std::string(name)) return qobject_cast<T*>(controls_[i]);
  throw std::logic_error(std::string("no control ") + name);
}

void FeaturePanels::SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2) {
  bmf_ = bmf;
  ledf_ = ledf;
  nvf_ = nvf;
  form2_ = form2;
}

void FeaturePanels::OpenWindow(const std::string& id) {
  // The LED window goes through lbClick's port and rate checks. The other three windows open
  // directly.
  if (id == "led-window") return lbClick();
  if (id == "black-mark-window") return ShowSecondary(bmf_);
  if (id == "nv-logo-window") return ShowSecondary(nvf_);
  if (id == "status-window") return ShowSecondary(form2_);
  throw std::logic_error("no window of " + id);
}

void FeaturePanels::ShowSecondary(QWidget* window) {
  // Before SetSecondaryWindows, or after it is given nulls, opening a window does nothing.
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

void FeaturePanels::lbClick() {
  // The shown texts count, so a typed port name beginning with COM passes.
  if (form_.PortText().substr(0, 3) != "COM") {
    dialogs().ShowMessage(kLedNeedsSerialPort);
    return;
  }
  if (form_.RateText() != "2400") {
    dialogs().ShowMessage(kLedNeeds2400);
    return;
  }
  ShowSecondary(ledf_);
}

void FeaturePanels::bbnClick() {
  // FilterIndex is set back to 0 on every load.
  OpenDialog1.FilterIndex = 0;
  // A cancelled dialog tests the picture already loaded.
  if (auto name = dialogs().OpenFileName(OpenDialog1.Filter))
    SetPicture(Control<QLabel>("Image1"), PictureImage(LoadPictureFile(*name)));
  const QLabel* image = Control<QLabel>("Image1");
  // The size is read from the label, which SetPicture resized, so it belongs to whichever picture
  // is now shown.
  const RasterGeometry g = ComputeGeometry(image->width(), image->height());
  // Reaching the limit only shows a message. The picture stays loaded.
  if (g.byteCount >= kByteCountLimit) dialogs().ShowMessage(kPictureTooLarge);
}

}  // namespace printset
