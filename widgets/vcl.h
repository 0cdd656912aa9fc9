#pragma once
// Small adapters that give Qt widgets the habits of the form's controls.
#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <functional>
#include <initializer_list>

#include "core/guard.h"

// Runs handler on every click, through the error guard.
inline void OnClick(QAbstractButton* button, std::function<void()> handler) {
  QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)] { Guarded(h); });
}

// A key that carries Alt or Meta and has a character to type. On X11 an
// accelerator such as Alt+P arrives with the text "p"; the forms' edits never
// type it but leave it to the window, where it may be a shortcut.
inline bool IsAltCharacter(const QKeyEvent* event) {
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint() &&
         (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
}

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A control as the form designer placed it: its name and bounds, and its
// caption where it has one.
template <class W>
W* MakeControl(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* control = new W(caption, parent);
  control->setObjectName(name);
  control->setGeometry(geometry);
  return control;
}

template <class W>
W* MakeControl(QWidget* parent, const char* name, QRect geometry) {
  auto* control = new W(parent);
  control->setObjectName(name);
  control->setGeometry(geometry);
  return control;
}

inline QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  return MakeControl<QPushButton>(parent, name, U(caption), geometry);
}

inline QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  return MakeControl<QLabel>(parent, name, U(caption), geometry);
}

inline QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, QRect geometry) {
  return MakeControl<QLineEdit>(parent, name, U(text), geometry);
}

inline QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  return MakeControl<QCheckBox>(parent, name, U(caption), geometry);
}

// A font sized in pixels, as the forms' fonts are.
inline QFont FontPixels(const char* family, int pixels, bool bold = false) {
  QFont font(U(family));
  font.setPixelSize(pixels);
  if (bold) font.setBold(true);
  return font;
}

// A label whose colour is part of what it says (a verdict in green, yellow
// or red): a script's print reports the colour with the text.
inline constexpr const char* kColourSpeaks = "printsetColourSpeaks";
inline void MarkColourSpeaks(QLabel* label) { label->setProperty(kColourSpeaks, true); }

// The text colour of a control; by default in every role a control may draw
// its text in (labels, buttons, edits).
inline void SetTextColor(QWidget* w, const QColor& colour,
                         std::initializer_list<QPalette::ColorRole> roles = {
                             QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
  QPalette p = w->palette();
  for (QPalette::ColorRole role : roles) p.setColor(role, colour);
  w->setPalette(p);
}
