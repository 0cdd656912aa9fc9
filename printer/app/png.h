#pragma once
// Paper as pictures: black dots on white.
#include <QImage>
#include <QString>

#include "printer/bitmap.h"

namespace printset::vprinter {

QImage ToImage(const Bitmap& bitmap);
// False when the file cannot be written.
bool WritePng(const Bitmap& bitmap, const QString& path);
// A PNG read back as dots: anything darker than mid-grey is a dot.
Bitmap ReadPng(const QString& path);

}  // namespace printset::vprinter
