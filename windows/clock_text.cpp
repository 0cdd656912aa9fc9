/*
 * Formats the status bar's date and time from a QLocale. The date uses the locale's short format.
 * The time uses a pattern rebuilt from the locale's short time pattern, which always includes
 * seconds.
 */
#include "windows/clock_text.h"

#include <QRegularExpression>

namespace printset {

QString DateText(const QLocale& locale, const QDate& date) {
  return locale.toString(date, QLocale::ShortFormat);
}

QString TimePatternFrom(const QString& shortPattern) {
  const qsizetype hourAt = shortPattern.indexOf(QRegularExpression(QStringLiteral("[hH]")));
  const qsizetype apAt = shortPattern.indexOf(QRegularExpression(QStringLiteral("[aA]")));
  const bool twelveHour = apAt >= 0;
  // Hours are padded when the first hour letter is doubled, so "HH:mm" pads and "h:mm AP" does
  // not.
  const bool padHours =
      hourAt >= 0 && hourAt + 1 < shortPattern.size() && shortPattern[hourAt + 1].toLower() == 'h';
  // The separator is the first character after the hours that is no letter.
  QString separator = QStringLiteral(":");
  if (hourAt >= 0) {
    for (qsizetype i = hourAt; i < shortPattern.size(); ++i) {
      const QChar c = shortPattern[i];
      // A quote opens literal text and is not taken as the separator; with no hour letter the
      // separator stays ":".
      if (!c.isLetter() && c != '\'') {
        separator = c;
        break;
      }
    }
  }
  QString hours = twelveHour ? QStringLiteral("h") : QStringLiteral("H");
  if (padHours) hours += hours;
  QString pattern = hours + separator + QStringLiteral("mm") + separator + QStringLiteral("ss");
  // For example, "h:mm AP" has hourAt 0 and apAt 5, giving "h:mm:ss AP"; a marker before the hours
  // puts "AP " in front.
  if (twelveHour) pattern = apAt < hourAt ? QStringLiteral("AP ") + pattern : pattern + QStringLiteral(" AP");
  return pattern;
}

QString TimeText(const QLocale& locale, const QTime& time) {
  return locale.toString(time, TimePatternFrom(locale.timeFormat(QLocale::ShortFormat)));
}

}  // namespace printset
