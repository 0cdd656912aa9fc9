// The barcodes and QR codes that encoders send come out on the paper as
// codes a scanner reads back: each page, as the PNG the printer writes,
// goes through zbarimg.
#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <filesystem>
#include <set>

#include "printer/app/png.h"
#include "printer/endpoints.h"
#include "tests/support/files.h"

using namespace printset::vprinter;
namespace fs = std::filesystem;

namespace {
// What zbarimg reads in the picture, one "TYPE:data" a code.
std::set<std::string> Scan(const fs::path& png) {
  std::set<std::string> found;
  const std::string command = "zbarimg -q '" + png.string() + "' 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return found;
  char line[4096];
  while (std::fgets(line, sizeof line, out)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!s.empty()) found.insert(s);
  }
  ::pclose(out);
  return found;
}

// Every code in a receipt, as zbar names it. zbar reads UPC-A and UPC-E as
// EAN-13, and cannot read PDF417, MaxiCode or GS1 DataBar Limited: those
// are checked in the log instead.
TEST(PaperScanTest, EveryBarcodeAndQrCodeScansBack) {
  struct Case {
    const char* file;
    std::set<std::string> codes;
  };
  const Case cases[] = {
      {"receipt-printer-encoder.bin",
       {"CODE-128:0109501101530003", "CODE-128:AUTO128", "CODE-128:Receipt-128", "CODE-128:numbers123456",
        "CODE-39:ABC-123", "CODE-39:PRINTSET-42", "CODE-93:CODE93 TEST", "Codabar:A40156B",
        "DataBar-Exp:0109501101530003", "DataBar:0109501101530003", "EAN-13:0012345000065",
        "EAN-13:0036000291452", "EAN-13:3130630574613", "EAN-8:96385074", "I2/5:12345670",
        "QR-Code:https://example.com/receipt/14l", "QR-Code:https://example.com/receipt/23q",
        "QR-Code:https://example.com/receipt/26m", "QR-Code:https://example.com/receipt/28h"}},
      {"node-thermal-printer.bin",
       {"CODE-128:Thermal-128", "CODE-39:THERMAL", "CODE-93:CODE93", "Codabar:A40156B",
        "EAN-13:0012345000065", "EAN-13:0036000291452", "EAN-13:3130630574613", "EAN-8:96385074",
        "I2/5:12345670", "QR-Code:https://example.com/thermal", "QR-Code:model one"}},
      // The older 2-D code pair, GS Z and ESC Z; code sets kept as sent.
      {"shop/qr-gs-z.bin", {"QR-Code:https://example.com/r/2026-000123"}},
      {"shop/code128-set-b.bin", {"CODE-128:INV-2026-000123"}},
      {"shop/ean13-12-digits.bin", {"EAN-13:3130630574613"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir("printset-scan");
    VirtualPrinter printer;
    printer.SetPageSink([&](const Bitmap& page, int number, bool) {
      // The white of the table around the receipt: a scanner needs its quiet zone.
      Bitmap framed(page.Width() + 64, page.Height() + 64);
      framed.Draw(page, 32, 32);
      const fs::path path = dir.Path() / ("page-" + std::to_string(number) + ".png");
      EXPECT_TRUE(WritePng(framed, QString::fromStdString(path.string())));
      return std::string();
    });
    DecodeFile(printer, (fs::path(PRINTSET_SOURCE_DIR) / "tests/data/escpos" / c.file).string());
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.Path())) found.merge(Scan(entry.path()));
    EXPECT_EQ(found, c.codes);
  }
}
}  // namespace
