/*
 * Writes each object as compact JSON, with no inner line breaks, then endl ends and flushes the
 * line.
 */
#include "app/json_lines.h"

#include <QJsonDocument>
#include <ostream>

namespace printset {

void WriteJsonLine(std::ostream& out, const QJsonObject& object) {
  out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

}  // namespace printset
