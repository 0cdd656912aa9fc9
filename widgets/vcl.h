#pragma once
// Helpers every window uses to build and wire its controls: named controls
// at fixed places, fonts in pixels, text colours, clicks through the error
// guard. Widgets may use Qt, core/ and link/; windows build on them.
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
#include <QSize>
#include <QString>
#include <functional>
#include <initializer_list>

#include "core/guard.h"

namespace printset {

// Runs handler on every click, through the error guard.
inline void OnClick(QAbstractButton* button, std::function<void()> handler) {
  QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)] { Guarded(h); });
}

// A key that carries Alt or Meta and has a character to type. On X11 an
// accelerator such as Alt+P arrives with the text "p"; the windows' edits
// never type it but leave it to the window, where it may be a shortcut.
inline bool IsAltCharacter(const QKeyEvent* event) {
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint() &&
         (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
}

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A control at a fixed place, named so that scripts and tests find it, with
// its caption where it has one.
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

// A secondary window with a title and a close button but no minimise or
// maximise: its layout has a fixed size. name is what scripts call it.
inline void SetUpFixedWindow(QWidget* window, const char* name, const char* title, QSize size) {
  window->setObjectName(name);
  window->setWindowTitle(U(title));
  window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
  window->resize(size);
}

// A font sized in pixels: the windows' layouts are in pixels, so the text
// must be too, whatever the screen's dots per inch.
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

// A caption as the user reads it: without the accelerator marks.
inline QString PlainCaption(QString caption) {
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  caption.remove('&');
  caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return caption;
}

}  // namespace printset
