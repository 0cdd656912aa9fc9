// Every action run from the command line with --dry-run gives exactly the
// bytes that the same choice gives through its window: the real widgets,
// driven by script lines, sending to a listener on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <chrono>
#include <set>
#include <sstream>

#include "app/application.h"
#include "app/script.h"
#include "cli/command_line.h"
#include "core/bytes.h"
#include "core/dialogs.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/nvlogo/picture_fixture.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/tcp_listener.h"
#include "widgets/action_invoke.h"

using namespace printset;
using namespace std::chrono_literals;

namespace {
// One row of the table: a command line and the window steps that must send the same bytes. Several
// rows share one command line when different window inputs, such as a typed text that matches no
// item, must reach the same result.
struct Case {
  std::string words;   // the command line after "printset"; FILE stands for the bitmap, PHOTO for a PNG
  std::string script;  // the same choice in the windows
};

// The cases of each action: its parameters' bounds, its defaults and, for
// the boxes, a typed text that selects no item.
const std::vector<Case>& Cases() {
  // Rows also fix how window input maps to parameters: typed 300 in Form1.cst matches code-page
  // 44, which is 300 minus 256; the window's $01000000 is the hexadecimal form of 16777216; and
  // test-page's two numbers go to nvf.Edit3 and nvf.Edit2 in that order, so test-page FILE 2 0
  // types 0 into Edit2 and 2 into Edit3, while plain test-page FILE matches 1 in both.
  static const std::vector<Case> cases = {
      {"print-speed 250", "select Form1.Autocb 250mm/s\nclick Form1.Button6"},
      {"print-speed 300", "select Form1.Autocb 300mm/s\nclick Form1.Button6"},
      {"print-speed 300", "type Form1.Autocb fast\nclick Form1.Button6"},
      {"auto-disconnect-off", "click Form1.Button5"},
      {"print-h", "tick Form1.szt\nclick Form1.ph"},
      {"h-parameter 0", "tick Form1.szt\nselect Form1.cbs 0\nclick Form1.st"},
      {"h-parameter F", "tick Form1.szt\nselect Form1.cbs F\nclick Form1.st"},
      {"h-parameter a", "tick Form1.szt\ntype Form1.cbs a\nclick Form1.st"},
      {"code-page 0", "tick Form1.szt0\ntype Form1.cst 0\nclick Form1.st0"},
      {"code-page 255", "tick Form1.szt0\ntype Form1.cst 255\nclick Form1.st0"},
      {"code-page 44", "tick Form1.szt0\ntype Form1.cst 300\nclick Form1.st0"},
      {"print-code-page", "tick Form1.szt0\nclick Form1.pt"},
      {"serial-baud 4800", "tick Form1.tcb\nselect Form1.tc 0:4800bps\nclick Form1.tb"},
      {"serial-baud 2400", "tick Form1.tcb\nselect Form1.tc 6:2400bps\nclick Form1.tb"},
      {"serial-baud", "tick Form1.tcb\nclick Form1.tb"},
      {"serial-baud 115200", "tick Form1.tcb\ntype Form1.tc 5fast\nclick Form1.tb"},
      {"density light", "tick Form1.CheckBox1\nselect Form1.dc Light\nclick Form1.sdb"},
      {"density", "tick Form1.CheckBox1\nclick Form1.sdb"},
      {"density dark", "tick Form1.CheckBox1\nselect Form1.dc Dark\nclick Form1.sdb"},
      {"density dark", "tick Form1.CheckBox1\ntype Form1.dc Grey\nclick Form1.sdb"},
      {"line-feed on", "tick Form1.CheckBox2\nselect Form1.crc 启用\nclick Form1.crb"},
      {"line-feed off", "tick Form1.CheckBox2\nselect Form1.crc 禁用\nclick Form1.crb"},
      {"line-feed off", "tick Form1.CheckBox2\ntype Form1.crc x\nclick Form1.crb"},
      {"buzzer on", "tick Form1.CheckBox5\nclick Form1.bb"},
      {"buzzer off", "tick Form1.CheckBox5\nselect Form1.bc 禁用\nclick Form1.bb"},
      {"buzzer off", "tick Form1.CheckBox5\ntype Form1.bc x\nclick Form1.bb"},
      {"reprint on", "tick Form1.CheckBox3\nclick Form1.cdb"},
      {"reprint off", "tick Form1.CheckBox3\nselect Form1.cdc 禁用\nclick Form1.cdb"},
      {"reprint off", "tick Form1.CheckBox3\ntype Form1.cdc x\nclick Form1.cdb"},
      {"near-end-stop on", "tick Form1.CheckBox8\nclick Form1.nesb"},
      {"near-end-stop off", "tick Form1.CheckBox8\nselect Form1.nesc 禁用\nclick Form1.nesb"},
      {"near-end-stop off", "tick Form1.CheckBox8\ntype Form1.nesc x\nclick Form1.nesb"},
      {"emulation escpos", "tick Form1.CheckBox4\nclick Form1.msb"},
      {"emulation star", "tick Form1.CheckBox4\nselect Form1.msc STAR(Line/T)\nclick Form1.msb"},
      {"emulation star", "tick Form1.CheckBox4\ntype Form1.msc x\nclick Form1.msb"},
      {"small-font on", "tick Form1.CheckBox6\nclick Form1.fontb"},
      {"small-font off", "tick Form1.CheckBox6\nselect Form1.fontc 禁用小字体(9*17)\nclick Form1.fontb"},
      {"small-font off", "tick Form1.CheckBox6\ntype Form1.fontc x\nclick Form1.fontb"},
      {"beeper", "tick Form1.bpck\nclick Form1.bpb"},
      {"beeper 0 0", "tick Form1.bpck\nspin Form1.UpDown1 0\nspin Form1.UpDown2 0\nclick Form1.bpb"},
      {"beeper 10 10", "tick Form1.bpck\nspin Form1.UpDown1 10\nspin Form1.UpDown2 10\nclick Form1.bpb"},
      {"print-test", "click Form1.Button1"},
      {"print-test 0 36", "type Form1.Edit1 0\ntick Form1.RadioButton3\nclick Form1.Button1"},
      {"print-test 10000 42", "type Form1.Edit1 10000\ntick Form1.RadioButton2\nclick Form1.Button1"},
      {"drawer", "click Form1.Open"},
      {"cut", "click Form1.cut"},
      {"mechanism-test", "click Form1.Button2"},
      {"mechanism-test --own-range --first 0 --last 0",
       "tick Form1.zxck\ntype Form1.Edit3 0\nclick Form1.Button2"},
      {"mechanism-test 0 1000 255 --own-range --upside-down --unidirectional --align --line-feed",
       "tick Form1.szt0\ntype Form1.cst 255\ntick Form1.zxck\ntype Form1.Edit3 1000\ntick Form1.dck\n"
       "tick Form1.bick\ntick Form1.dqck\ntick Form1.Lfck\nclick Form1.Button2"},
      {"print-nv-logo", "tick Form1.nvcb\nclick Form1.nvp"},
      {"black-mark-start-forward", "click bmf.Button2"},
      {"black-mark-start-forward 1000", "type bmf.Edit1 1000\nclick bmf.Button2"},
      {"black-mark-start-forward 12.5", "type bmf.Edit1 12.5\nclick bmf.Button2"},
      {"black-mark-start-backward 100", "type bmf.Edit2 100\nclick bmf.Button3"},
      {"black-mark-start-backward 0", "type bmf.Edit2 0\nclick bmf.Button3"},
      {"black-mark-cut-forward 3", "type bmf.Edit3 3\nclick bmf.Button4"},
      {"black-mark-cut-forward 0", "type bmf.Edit3 0\nclick bmf.Button4"},
      {"black-mark-cut-forward 1000", "type bmf.Edit3 1000\nclick bmf.Button4"},
      {"black-mark-cut-backward 0", "type bmf.Edit4 0\nclick bmf.Button5"},
      {"black-mark-cut-backward 100", "type bmf.Edit4 100\nclick bmf.Button5"},
      {"black-mark-demo-start", "click bmf.Button6"},
      {"black-mark-demo-cut", "click bmf.Button7"},
      {"led-unit-price", "click ledf.Button2"},
      {"led-total", "click ledf.Button3"},
      {"led-amount", "click ledf.Button4"},
      {"led-amount 123456789", "type ledf.Edit1 123456789\nclick ledf.Button4"},
      {"led-amount --amount=", "type ledf.Edit1\nclick ledf.Button4"},
      {"led-clear", "click ledf.Button5"},
      {"led-clear-line", "click ledf.Button6"},
      {"led-init", "click ledf.Button7"},
      {"nv-logo-store FILE", "file FILE\nclick nvf.BitBtn1\nclick nvf.Button2"},
      {"nv-logo-print", "click nvf.Button3"},
      {"nv-logo-print double-width", "select nvf.RadioGroup1 双倍宽\nclick nvf.Button3"},
      {"nv-logo-print double-height", "select nvf.RadioGroup1 双倍高\nclick nvf.Button3"},
      {"nv-logo-print double", "select nvf.RadioGroup1 双倍宽、高\nclick nvf.Button3"},
      {"nv-logo-clear", "click nvf.Button5"},
      {"bit-image-define FILE", "file FILE\nclick nvf.BitBtn1\nclick nvf.Button8"},
      // The window's crop and threshold edits are the rows' --crop and --threshold.
      {"nv-logo-store FILE --crop 8 --threshold 16777216",
       "file FILE\nclick nvf.BitBtn1\ntype nvf.Edit11 8\ntype nvf.Edit10 $01000000\nclick nvf.Button2"},
      {"bit-image-define FILE --crop=13",
       "file FILE\nclick nvf.BitBtn1\ntype nvf.Edit11 13\nclick nvf.Button8"},
      {"bit-image-print", "click nvf.Button9"},
      {"bit-image-print-named", "click nvf.Button10"},
      {"test-page FILE",
       "file FILE\nclick nvf.BitBtn1\ntype nvf.Edit2 1\ntype nvf.Edit3 1\nclick nvf.Button4"},
      {"test-page FILE 2 0",
       "file FILE\nclick nvf.BitBtn1\ntype nvf.Edit2 0\ntype nvf.Edit3 2\nclick nvf.Button4"},
      {"test-page FILE 0 10000",
       "file FILE\nclick nvf.BitBtn1\ntype nvf.Edit2 10000\ntype nvf.Edit3 0\nclick nvf.Button4"},
      {"test-page FILE 100 0",
       "file FILE\nclick nvf.BitBtn1\ntype nvf.Edit2 0\ntype nvf.Edit3 100\nclick nvf.Button4"},
      {"send-file FILE", "type nvf.Edit9 FILE\nclick nvf.Button11"},
      // A PNG of greys, colours and see-through parts, prepared as the
      // options panel prepares it.
      {"nv-logo-store PHOTO", "file PHOTO\nclick nvf.BitBtn1\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --fit 384",
       "file PHOTO\nclick nvf.BitBtn1\ntick nvf.fitToWidth\nselect nvf.fitDots 384\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --fit=77",
       "file PHOTO\nclick nvf.BitBtn1\ntick nvf.fitToWidth\ntype nvf.fitDots 77\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --dither brightness",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion 亮度阈值\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --dither brightness --level 0",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion 亮度阈值\nspin nvf.level 0\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --dither brightness --level 200",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion 亮度阈值\nspin nvf.level 200\nclick "
       "nvf.Button2"},
      {"nv-logo-store PHOTO --dither floyd-steinberg",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion Floyd-Steinberg\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --dither atkinson",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion Atkinson\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --dither bayer4",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion Bayer 4x4\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --dither bayer8",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion Bayer 8x8\nclick nvf.Button2"},
      {"nv-logo-store PHOTO --invert", "file PHOTO\nclick nvf.BitBtn1\ntick nvf.invert\nclick nvf.Button2"},
      {"nv-logo-store FILE --fit 576 --dither none --invert",
       "file FILE\nclick nvf.BitBtn1\ntick nvf.fitToWidth\nselect nvf.fitDots 576\ntick nvf.invert\n"
       "click nvf.Button2"},
      {"bit-image-define PHOTO --fit 512 --dither atkinson --invert",
       "file PHOTO\nclick nvf.BitBtn1\ntick nvf.fitToWidth\nselect nvf.fitDots 512\n"
       "select nvf.conversion Atkinson\ntick nvf.invert\nclick nvf.Button8"},
      {"bit-image-define PHOTO --dither brightness --level 60",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion 亮度阈值\nspin nvf.level 60\nclick nvf.Button8"},
      {"test-page PHOTO 2 3 --fit 384 --dither bayer8",
       "file PHOTO\nclick nvf.BitBtn1\ntick nvf.fitToWidth\nselect nvf.fitDots 384\n"
       "select nvf.conversion Bayer 8x8\ntype nvf.Edit2 3\ntype nvf.Edit3 2\nclick nvf.Button4"},
      {"test-page PHOTO --invert --dither floyd-steinberg",
       "file PHOTO\nclick nvf.BitBtn1\nselect nvf.conversion Floyd-Steinberg\ntick nvf.invert\n"
       "type nvf.Edit2 1\ntype nvf.Edit3 1\nclick nvf.Button4"},
  };
  // Built on first use; the returned reference to the static table stays valid for the rest of the
  // run.
  return cases;
}

// Replaces every occurrence of the placeholder, searching again from the start after each
// replacement; the test uses it to put the real bitmap and photo paths in place of FILE and PHOTO.
std::string Replaced(std::string text, const std::string& placeholder, const std::string& file) {
  for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
    text.replace(at, placeholder.size(), file);
  return text;
}

// Greys across, colours down, and a see-through corner.
QImage Photo() {
  // ARGB32 keeps the alpha channel. Grey is x*255/149, so column 0 is 0, column 75 is 128 and
  // column 149 is 255. Rows 0 to 29 are that grey; rows 30 to 44 put grey in red, 255 minus grey
  // in green and y*5 (150 to 220) in blue. The 20 by 10 block at the top left is fully
  // transparent.
  QImage image(150, 45, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int grey = x * 255 / (image.width() - 1);
      const int alpha = x < 20 && y < 10 ? 0 : 255;
      image.setPixel(x, y, y < 30 ? qRgba(grey, grey, grey, alpha) : qRgba(grey, 255 - grey, y * 5, alpha));
    }
  return image;
}

// Splits on runs of whitespace with no quoting, so each word, the substituted paths included, must
// contain no space; "--amount=" stays a single word.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

class WindowEquivalence : public ::testing::Test {
 protected:
  // The bytes of each connection the clicks made, once `connections` have
  // ended (the listener reads on a thread of its own).
  std::vector<std::string> Clicked(const std::string& script, size_t connections) {
    // A fresh listener for each call, so each row's connections are counted from zero; its port
    // goes into the test device map for the windows' Ethernet channel.
    TcpListener printer;
    DeviceMap devices = TestDevices();
    devices.SetNetPort(printer.Port());
    std::ostringstream out, err;
    // Message boxes are answered by the script dialogs, installed globally; the windows and the
    // runner are destroyed at the end of the inner block, before the global dialogs are cleared
    // below.
    ScriptDialogs boxes(out);
    SetDialogs(&boxes);
    int result;
    {
      Windows windows(devices);
      ScriptRunner runner(windows, boxes, out, err, {});
      // The panels' ticks may select a port of their own: Ethernet just
      // before the last line, the click that sends.
      const size_t last = script.rfind('\n') == std::string::npos ? 0 : script.rfind('\n') + 1;
      std::istringstream full(script.substr(0, last) +
                              "select Form1.dk Ethernet\ntype Form1.IPE 127.0.0.1\n" + script.substr(last) +
                              "\n");
      result = runner.Run(full);
    }
    SetDialogs(nullptr);
    // Only a failed line fails this check; any other result of Run is accepted.
    EXPECT_NE(result, ScriptRunner::kLineFailed) << err.str();
    // Waits for as many closed connections as the dry run printed lines; the result isn't checked
    // here, and the test compares the number of received connections with the dry run's count.
    printer.WaitForClosed(connections, 10s);
    return printer.Received();
  }

  // The lines --dry-run prints, as bytes.
  std::vector<std::string> DryRun(const std::string& words) {
    // The row's words are followed by the same address the script selects and by --dry-run, so the
    // command prints its sends as lines.
    std::vector<std::string> args = Words(words);
    // The clicks go over Ethernet: the dry run names the same channel.
    for (const char* word : {"--ip", "127.0.0.1", "--dry-run"}) args.push_back(word);
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(args, "", out, err), 0) << words << ": " << err.str();
    std::vector<std::string> sends;
    std::istringstream lines(out.str());
    // Each printed line is the hex of one send, so the number of lines is the connection count
    // that Clicked waits for.
    for (std::string line; std::getline(lines, line);) sends.push_back(BytesOfHex(line));
    return sends;
  }

  // Holds the bitmap and the photo that the test writes; every row's paths point into it.
  TempDir temp_{"printset-equivalence"};
};
}  // namespace

TEST_F(WindowEquivalence, EveryActionSendsTheBytesOfItsWindow) {
  // The 60 by 20 bitmap and the PNG photo are written once and shared by all rows.
  const std::string file = (temp_.Path() / "logo.bmp").string();
  fixture::WriteFile(file, fixture::Encode(fixture::Frame(60, 20), {24}));
  const std::string photo = (temp_.Path() / "photo.png").string();
  fixture::WriteFile(photo, fixture::Saved(Photo(), "png"));
  // The first word of every row's command, checked against the bound actions at the end.
  std::set<std::string> covered;
  // Each option changes the bytes: none is quietly left out on both sides.
  std::set<std::string> photoStores;
  size_t photoStoreCases = 0;
  for (const Case& c : Cases()) {
    // Both placeholders are replaced in the command and in the script, so both sides load the same
    // file.
    const std::string words = Replaced(Replaced(c.words, "FILE", file), "PHOTO", photo);
    const std::string script = Replaced(Replaced(c.script, "FILE", file), "PHOTO", photo);
    const auto dry = DryRun(words);
    // The dry run goes first because its number of sends tells Clicked how many connections to
    // wait for.
    const auto clicked = Clicked(script, dry.size());
    EXPECT_EQ(clicked.size(), dry.size()) << words;
    // Only indexes that both sides have are compared, so a count mismatch is reported once by the
    // check above and neither vector is read past its end.
    for (size_t i = 0; i < std::min(clicked.size(), dry.size()); ++i)
      EXPECT_EQ(HexDump(clicked[i]), HexDump(dry[i])) << words << ", send " << i;
    covered.insert(Words(c.words)[0]);
    // rfind from position 0 is a prefix test: only rows whose command begins with nv-logo-store
    // PHOTO are counted, and only their first send is kept.
    if (c.words.rfind("nv-logo-store PHOTO", 0) == 0 && !dry.empty()) {
      photoStores.insert(dry[0]);
      ++photoStoreCases;
    }
  }
  // Equal sizes mean no two of those rows sent the same first bytes, so every option or value they
  // vary changes the output.
  EXPECT_EQ(photoStores.size(), photoStoreCases);
  // Every action that sends bytes has its cases; the status check and the
  // readings answer with what the printer says and are checked against a
  // printer of their own.
  std::set<std::string> bound;
  // Collects the action id of every widget for which BindingOf reports a binding.
  for (QWidget* w : QApplication::allWidgets())
    if (const auto binding = BindingOf(w)) bound.insert(binding->action);
  for (const Action& a : AllActions()) {
    // Actions with no bound widget, and those whose delivery opens a window, exchanges status, or
    // reads status or identity, are skipped; every other action must head at least one row.
    if (!bound.count(a.id) || a.delivery == Delivery::OpenWindow || a.delivery == Delivery::StatusExchange ||
        a.delivery == Delivery::ReadStatus || a.delivery == Delivery::ReadIdentity)
      continue;
    EXPECT_TRUE(covered.count(a.id)) << a.id << " has no case";
  }
}
