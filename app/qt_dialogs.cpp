#include "app/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace printset {

namespace {
void Box(QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, QString::fromUtf8(kApplicationTitle), QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}
}  // namespace

void QtDialogs::ShowMessage(const std::string& text) { Box(QMessageBox::NoIcon, text); }

void QtDialogs::ShowError(const std::string& text) { Box(QMessageBox::Critical, text); }

std::optional<std::string> QtDialogs::OpenFileName(const std::string& filter) {
  QString name =
      QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), QtNameFilter(filter));
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

std::optional<std::string> QtDialogs::SaveFileName(const std::string& filter) {
  QString name =
      QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), QString(), QtNameFilter(filter));
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

namespace {
// The patterns of a mask or label ("*.BMP;*.png"), each also in lower and
// upper case: file systems here tell case apart.
QStringList Patterns(const QString& text) {
  QStringList patterns;
  static const QRegularExpression kPattern(QStringLiteral(R"(\*\.[A-Za-z0-9]+)"));
  for (auto it = kPattern.globalMatch(text); it.hasNext();) {
    const QString p = it.next().captured();
    for (const QString& v : {p, p.toLower(), p.toUpper()})
      if (!patterns.contains(v)) patterns << v;
  }
  return patterns;
}
}  // namespace

QString QtNameFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  // A filter without masks: its label names the patterns.
  if (parts.size() == 1) {
    const QStringList patterns = Patterns(parts[0]);
    if (patterns.isEmpty()) return parts[0];
    return parts[0] + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
  }
  // Label|mask pairs: the label as it is, the mask's patterns after it.
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + QStringLiteral(" (") + Patterns(parts[i + 1]).join(' ') + QStringLiteral(")");
  return filters.join(QStringLiteral(";;"));
}

}  // namespace printset
