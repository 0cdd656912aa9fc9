// printset-printer run as its own process, as a user starts it: a captured
// file decoded headless, and a TCP endpoint on 127.0.0.1 that keeps
// running until it is told to stop.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "commands/speed.h"
#include "printer/app/hanzi_shapes.h"
#include "printer/font.h"
#include "tests/printer/printer_process.h"
#include "tests/printer/printer_support.h"
#include "tests/support/files.h"

using namespace printset;

using namespace std::chrono_literals;
using namespace printset::vprinter;
using vptest::ConnectLoopback;
namespace fs = std::filesystem;

using vptest::PrinterProcess;

TEST(PrinterCommandLine, ADecodedCaptureGivesTheLogAndThePaper) {
  TempDir dir("printset-printer");
  // Text, a Chinese line, then a full cut.
  const std::string capture("AB\n\xB2\xE2\xCA\xD4\n\x1D\x56\x00", 11);
  std::ofstream(dir.Path() / "capture.bin", std::ios::binary) << capture;
  PrinterProcess printer({"--decode", (dir.Path() / "capture.bin").string(), "--headless", "--out",
                          (dir.Path() / "out").string()});
  printer.ReadUntil(std::regex("== end of job.*\\n(.*\\n)*== wrote"));
  EXPECT_EQ(printer.Wait(), 0);
  for (const char* line : {"text \"AB\"", "text \"测试\"", "cut paper", "page-0001.png"})
    EXPECT_NE(printer.Text().find(line), std::string::npos) << line << " in\n" << printer.Text();
  QImage page((dir.Path() / "out" / "page-0001.png").c_str());
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.width(), 576);
}

TEST(PrinterCommandLine, TcpEndpointKeepsOneStateUntilStopped) {
  PrinterProcess printer({"--listen", "127.0.0.1:0", "--headless"});
  const std::smatch bound = printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"));
  ASSERT_FALSE(bound.empty()) << printer.Text();
  const int port = std::stoi(bound[1]);
  for (const bool fast : {true, false}) {
    const ByteString bytes = PrintSpeedCommand(fast ? PrintSpeed::Mm300 : PrintSpeed::Mm250);
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    EXPECT_FALSE(
        printer.ReadUntil(std::regex(fast ? "print speed 300 mm/s" : "print speed 250 mm/s")).empty())
        << printer.Text();
  }
  printer.Stop();
  EXPECT_EQ(printer.Wait(), 0);
}

// The paper draws Chinese characters from the desktop's CJK font; what is
// no character still prints as a box.
TEST(PrinterCommandLine, ChineseCharactersTakeTheirShapesFromTheFont) {
  const Model::HanziShapes shapes = DesktopHanziShapes();
  Bitmap ce(kHanziSize, kHanziSize), box(kHanziSize, kHanziSize);
  ASSERT_TRUE(shapes(U'测', false, ce)) << "no CJK font installed";
  DrawHanziBox(box, 0, 0, 0xB2E2, 1, 1);
  EXPECT_GT(ce.Count(), 20u);
  EXPECT_NE(ce, box);
  // Japanese text takes the Japanese font's forms of the characters it
  // shares with Chinese.
  Bitmap jp(kHanziSize, kHanziSize);
  ASSERT_TRUE(shapes(U'直', true, jp)) << "no Japanese font installed";
  Bitmap zh(kHanziSize, kHanziSize);
  ASSERT_TRUE(shapes(U'直', false, zh));
  EXPECT_NE(jp, zh);
  Bitmap none(kHanziSize, kHanziSize);
  EXPECT_FALSE(shapes(0x0378, false, none));  // unassigned: no font has it
}

// With the desktop's fonts, what the encoders send prints every character:
// the euro sign of PC857, double-line boxes and Japanese in Shift JIS.
TEST(PrinterCommandLine, EncoderReceiptsPrintEveryCharacter) {
  const fs::path data = fs::path(PRINTSET_SOURCE_DIR) / "tests/data/escpos";
  struct Case {
    const char* file;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"euro-and-boxes.bin", {"text \"€ 4,30\"", "text \"╔══════╦══════╗\"", "text \"╭────╮\""}},
      {"shift-jis.bin", {"text \"レシート\"", "text \"おにぎり\"", "text \"合計\""}},
      {"receipt-printer-encoder.bin", {"text \"cp858: Preis: 5 €\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PrinterProcess printer({"--decode", (data / c.file).string(), "--headless"});
    printer.ReadUntil(std::regex("== end of job"));
    EXPECT_EQ(printer.Wait(), 0);
    for (const std::string& text : c.texts) EXPECT_NE(printer.Text().find(text), std::string::npos) << text;
    EXPECT_EQ(printer.Text().find("printed as boxes"), std::string::npos) << printer.Text();
  }
}

// Every character of every code page has a shape in the fonts the scripts
// install, but for the few printers draw from shapes of their own: three
// private ones of Thai character code 42 and a Farsi form of PC1098.
TEST(PrinterCommandLine, EveryCodePageCharacterHasAShape) {
  const fs::path data = fs::path(PRINTSET_SOURCE_DIR) / "tests/data/escpos";
  std::string bytes = "\x1B@\x1C.";
  std::istringstream tables(ReadFile(data / "codepages.tsv"));
  for (std::string line; std::getline(tables, line);) {
    bytes += "\x1Bt" + std::string(1, static_cast<char>(std::stoi(line)));
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    bytes += "\n";
  }
  TempDir dir("printset-pages");
  std::ofstream(dir.Path() / "pages.bin", std::ios::binary) << bytes;
  PrinterProcess printer({"--decode", (dir.Path() / "pages.bin").string(), "--headless"});
  printer.ReadUntil(std::regex("== end of job"));
  EXPECT_EQ(printer.Wait(), 0);
  std::set<std::string> missing;
  const std::regex noShape("no shape for (U\\+[0-9A-F]+)");
  const std::string log = printer.Text();
  for (auto it = std::sregex_iterator(log.begin(), log.end(), noShape); it != std::sregex_iterator(); ++it)
    missing.insert((*it)[1]);
  EXPECT_EQ(missing, (std::set<std::string>{"U+F8F9", "U+F8FA", "U+F8FB", "U+FBA4"}));
}

// Shop software for single-byte printers: with Chinese mode off at power-on
// its code-page text reads as sent; UTF-8 chosen by FS ( C reads as UTF-8.
TEST(PrinterCommandLine, PowerOnStateAndEncodingShowInTheLog) {
  const fs::path shop = fs::path(PRINTSET_SOURCE_DIR) / "tests/data/escpos/shop";
  struct Case {
    std::vector<std::string> args;
    const char* file;
    const char* text;
  };
  const Case cases[] = {
      {{"--kanji", "off"}, "code-page-16.bin", "text \"crème\""},
      {{"--kanji", "off", "--code-page", "16"}, "code-page-16.bin", "text \"crème\""},
      {{}, "utf8.bin", "text \"Café crème\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"--decode", "", "--headless"}) args.push_back(a);
    args[args.size() - 2] = (shop / c.file).string();
    PrinterProcess printer(args);
    printer.ReadUntil(std::regex("== end of job"));
    EXPECT_EQ(printer.Wait(), 0);
    EXPECT_NE(printer.Text().find(c.text), std::string::npos) << printer.Text();
  }
  PrinterProcess wrong({"--kanji", "maybe", "--decode", "/dev/null", "--headless"});
  EXPECT_EQ(wrong.Wait(), 2);
}
