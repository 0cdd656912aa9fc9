#include "windows/feature_panels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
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
#include "core/dialogs.h"
#include "nvlogo/bmp.h"
#include "nvlogo/geometry.h"
#include "pictures/picture_reader.h"
#include "widgets/action_invoke.h"
#include "widgets/combobox.h"
#include "widgets/legacy_text.h"
#include "widgets/live_link.h"
#include "widgets/updown.h"
#include "widgets/vcl.h"
#include "windows/form1.h"
#include "windows/panel_controls.h"
#include "windows/picture_image.h"

namespace printset {

namespace {
// An image control takes the size of its picture, which no layout changes:
// the bitmap load checks it.
void SetPicture(QLabel* image, const QImage& picture) {
  image->setPixmap(QPixmap::fromImage(picture));
  image->setFixedSize(picture.size());
}

// A blank picture of the size the image control starts with.
QImage Blank(QSize size, bool mono) {
  QImage image(size, mono ? QImage::Format_Mono : QImage::Format_RGB888);
  if (mono)
    image.fill(1);
  else
    image.fill(Qt::white);
  return image;
}

// A control named so that scripts and tests find it; its place is the layout's.
template <class W>
W* Create(QWidget* parent, const std::string& name, const char* caption) {
  auto* control = new W(U(caption), parent);
  control->setObjectName(QString::fromStdString(name));
  return control;
}

// An edit as wide as the digits it takes, with room for its frame.
void FitDigits(QLineEdit* edit, int digits) {
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(digits + 1, u'0')) + 12);
}
}  // namespace

FeaturePanels::FeaturePanels(TForm1& form) : QWidget(&form), form_(form) {
  setObjectName("hiddenControls");
  hide();
  CreateControls();
  WireEnableRules();
  WireClicks();
}

void FeaturePanels::CreateControls() {
  setFont(FontPixels("宋体", 14));
  radioGroup_ = new QButtonGroup(this);
  OpenDialog1.Filter = PictureFilter();
  QWidget* previous = nullptr;
  ForEachPanelControl([&](const Panel& panel, const PanelControl& row) {
    previous = Make(row, previous);
    controls_.push_back({&panel, &row, previous});
  });
  // Out of sight until the service view, but laid out all the same.
  auto* grid = new QGridLayout(this);
  int row = 0;
  for (const Panel& panel : PanelTable()) LayOut(panel, grid, row);
}

QWidget* FeaturePanels::Make(const PanelControl& row, QWidget* previous) {
  if (row.action && !FindAction(row.action)) throw std::logic_error(std::string("no action ") + row.action);
  const std::string name = ControlName(row);
  const char* text = row.text ? row.text : "";
  QWidget* made = nullptr;
  switch (row.kind) {
    case ControlKind::PanelBox:
    case ControlKind::Check:
      made = Create<QCheckBox>(this, name, text);
      break;
    case ControlKind::Button:
      made = Create<QPushButton>(this, name, text);
      break;
    case ControlKind::Box: {
      auto* box = new TComboBox(this, name.c_str(), row.items, row.itemIndex);
      if (row.maxLength) box->lineEdit()->setMaxLength(row.maxLength);
      if (row.text) box->SetInitialText(row.text);
      // Wide enough for any of its items' captions, and never a sliver.
      if (!row.maxLength) box->setMinimumContentsLength(8);
      made = box;
      break;
    }
    case ControlKind::Edit: {
      auto* edit = Create<QLineEdit>(this, name, text);
      if (row.maxLength) edit->setMaxLength(row.maxLength);
      edit->setReadOnly(row.look & kReadOnly);
      // Numbers of a few digits; an edit of no set length takes five.
      FitDigits(edit, row.maxLength ? row.maxLength : 5);
      made = edit;
      break;
    }
    case ControlKind::Spinner: {
      auto* buddy = qobject_cast<QLineEdit*>(previous);
      if (!buddy) throw std::logic_error(name + " follows no edit");
      made = new TUpDown(this, name.c_str(), buddy, row.low, row.high, buddy->text().toInt());
      // Its arrows as tall as the edit they step.
      made->setFixedSize(16, buddy->sizeHint().height());
      break;
    }
    case ControlKind::Label:
      made = Create<QLabel>(this, name, text);
      break;
    case ControlKind::Radio: {
      auto* radio = Create<QRadioButton>(this, name, text);
      radioGroup_->addButton(radio);
      made = radio;
      break;
    }
    case ControlKind::Picture: {
      auto* image = new QLabel(this);
      image->setObjectName(QString::fromStdString(name));
      SetPicture(image, Blank(row.picture, row.look & kMono));
      made = image;
      break;
    }
  }
  if (row.kind == ControlKind::PanelBox || (row.look & kBold)) made->setFont(FontPixels("宋体", 14, true));
  if (row.look & kRed) SetTextColor(made, Qt::red);
  if (row.look & kBlue) SetTextColor(made, Qt::blue);
  if (row.look & kTicked) qobject_cast<QAbstractButton*>(made)->setChecked(true);
  if (row.look & kHidden) made->hide();
  if (row.look & kNeverEnabled) made->setEnabled(false);
  return made;
}

// The grid has three columns: a panel's box, the control after it (its
// first button, so the buttons line up) and the rest of its line, left to
// right. The panel's further lines sit under its button; a panel without a
// box spans all three.
void FeaturePanels::LayOut(const Panel& panel, QGridLayout* grid, int& row, QWidget** tabs) {
  auto place = [&](QWidget* control) {
    if (!tabs || control->focusPolicy() == Qt::NoFocus) return;
    if (*tabs) setTabOrder(*tabs, control);
    *tabs = control;
  };
  const bool boxed = panel.Box() != nullptr;
  for (const auto& line : panel.lines) {
    const bool head = boxed && &line == &panel.lines.front();
    size_t at = 0;
    for (; head && at < 2 && at < line.size(); ++at) {
      QWidget* control = Widget(line[at]);
      grid->addWidget(control, row, static_cast<int>(at));
      place(control);
    }
    auto* rest = new QHBoxLayout;
    rest->setSpacing(6);
    for (; at < line.size(); ++at) {
      QWidget* control = Widget(line[at]);
      rest->addWidget(control);
      place(control);
    }
    rest->addStretch();
    const int from = head ? 2 : boxed ? 1 : 0;
    grid->addLayout(rest, row, from, 1, 3 - from);
    ++row;
  }
}

QWidget* FeaturePanels::Widget(const PanelControl& row) const {
  for (const Made& made : controls_)
    if (made.row == &row) return made.widget;
  throw std::logic_error("no control " + ControlName(row));
}

// Every control of a panel waits for its box; ticking the box may also
// select the channel the panel's device is on.
void FeaturePanels::WireEnableRules() {
  for (const Panel& panel : PanelTable()) {
    const PanelControl* row = panel.Box();
    if (!row) continue;
    std::vector<QWidget*> controls;
    for (const Made& made : controls_)
      if (made.panel == &panel && panel.FollowsBox(*made.row)) controls.push_back(made.widget);
    for (QWidget* c : controls) c->setEnabled(false);
    auto* box = qobject_cast<QCheckBox*>(Widget(*row));
    connect(box, &QCheckBox::toggled, this, [this, controls, preset = row->preset](bool ticked) {
      Guarded([&] {
        for (QWidget* c : controls) c->setEnabled(ticked);
        if (ticked && preset) form_.SelectChannel(preset->port, preset->rate);
      });
    });
  }
}

// A button of an action runs it with what the controls feeding it hold, or
// opens its window; the others do their own.
void FeaturePanels::WireClicks() {
  for (const Made& made : controls_) {
    if (made.row->kind != ControlKind::Button) continue;
    auto* button = qobject_cast<QAbstractButton*>(made.widget);
    if (const char* id = made.row->action) {
      const Binding binding{id, made.row->portCheck, made.row->names};
      Bind(button, binding);
      if (FindAction(id)->delivery == Delivery::OpenWindow)
        OnClick(button, [this, id] { OpenWindow(id); });
      else
        OnClick(button, [this, binding] {
          InvokeAction(form_.Link(), &form_, binding, [this, id = binding.action] { return Read(id); });
        });
    } else if (made.row->click == LocalClick::LoadPicture) {
      OnClick(button, [this] { bbnClick(); });
    } else if (made.row->click == LocalClick::CloseWindow) {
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
  for (const Made& made : controls_) {
    for (const Feed& feed : made.row->feeds) {
      if (feed.action != id) continue;
      QWidget* control = made.widget;
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const std::string text = edit->text().toStdString();
        if (!SetWindowText(values, id, feed.parameter, text)) values.Set(feed.parameter, text);
      } else if (auto* box = qobject_cast<TComboBox*>(control)) {
        // A choice is its item's value; a text goes as typed.
        const std::string text = box->Text();
        if (SetWindowText(values, id, feed.parameter, text)) continue;
        const bool choice = action.Param(feed.parameter)->kind == ParamKind::Choice;
        values.Set(feed.parameter,
                   choice ? ChoiceValue(id, feed.parameter, box->ItemIndex(), made.row->noItem) : text);
      } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        Radios& group = radios[feed.parameter];
        group.zeroWhenNone = feed.zeroWhenNone;
        if (radio->isChecked()) {
          values.Set(feed.parameter, ChoiceValue(id, feed.parameter, group.position));
          group.ticked = true;
        }
        ++group.position;
      } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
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
  for (const Made& made : controls_)
    if (made.row->name && made.row->name == std::string(name)) return qobject_cast<T*>(made.widget);
  throw std::logic_error(std::string("no control ") + name);
}

void FeaturePanels::SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2) {
  bmf_ = bmf;
  ledf_ = ledf;
  nvf_ = nvf;
  form2_ = form2;
}

void FeaturePanels::OpenWindow(const std::string& id) {
  if (id == "led-window") return lbClick();
  if (id == "black-mark-window") return ShowSecondary(bmf_);
  if (id == "nv-logo-window") return ShowSecondary(nvf_);
  if (id == "status-window") return ShowSecondary(form2_);
  throw std::logic_error("no window of " + id);
}

void FeaturePanels::ShowSecondary(QWidget* window) {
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
  OpenDialog1.FilterIndex = 0;
  // A cancelled dialog tests the picture already loaded.
  if (auto name = dialogs().OpenFileName(OpenDialog1.Filter))
    SetPicture(Control<QLabel>("Image1"), PictureImage(LoadPictureFile(*name)));
  const QSize size = Control<QLabel>("Image1")->pixmap().size();
  const RasterGeometry g = ComputeGeometry(size.width(), size.height());
  if (g.byteCount >= kByteCountLimit) dialogs().ShowMessage(kPictureTooLarge);
}

}  // namespace printset
