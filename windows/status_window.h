#pragma once
// Status check of serial printers.
#include <QButtonGroup>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <optional>

#include "demos/status.h"

namespace printset {

class LiveLink;

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm2(LiveLink& link, QWidget* parent = nullptr);

  // Handlers.
  void Button1Click();
  void Button2Click();

  // The model family chosen in RadioGroup1, -1 for none.
  int RadioGroup1Index() const;
  void SetRadioGroup1Index(int index);

  // The values of the last check's family.
  StatusFamily family;
  // The reply digits of the last check that got as far as judging.
  std::string replyDigits;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DrawLamp(const QColor& colour);

  // Each control's objectName is its design name (RadioGroup1 and its items
  // RadioGroup1.Item0 … Item3, Edit1, Label1, Label2, Edit2, Button2,
  // Button1), by which scripts reach it.
  QGroupBox* familyGroup_;  // the printer's model family, which sets query and reading
  std::array<QRadioButton*, 4> familyItems_;
  QLineEdit* unusedEdit_;     // read by nothing
  QLabel* statusCaption_;     // "printer status:"
  QLabel* verdictLabel_;      // the verdict, in green, yellow or red
  QLineEdit* hiddenEdit_;     // hidden, read by nothing
  QPushButton* checkButton_;  // runs the status check
  QPushButton* closeButton_;  // closes the window

  LiveLink& link_;
  QButtonGroup* radioButtons_;
  // The lamp is no control: it stays until the window is hidden or resized.
  std::optional<QColor> lamp_;
};

}  // namespace printset
