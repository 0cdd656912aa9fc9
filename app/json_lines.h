#pragma once
// Machine output: one JSON object per line, written by Qt's JSON writer.
#include <QJsonObject>
#include <iosfwd>

namespace printset {

void WriteJsonLine(std::ostream& out, const QJsonObject& object);

}  // namespace printset
