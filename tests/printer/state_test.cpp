// The printer's states: what it answers to DLE EOT, ESC v, GS I and GS a in
// each, when it sends automatic status back, and how it stops printing
// while not ready and goes on when ready again.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "printer/virtual_printer.h"
#include "tests/printer/printer_support.h"

using namespace printset::vprinter;

namespace {
using namespace std::string_literals;
using S = PrinterState;

// One connection to the printer, in the test's own thread; what automatic
// status back sends meanwhile is kept.
struct Connection {
  explicit Connection(VirtualPrinter& p) : printer(p) {}
  std::string Feed(const std::string& bytes) { return session.Feed(bytes).reply; }
  VirtualPrinter& printer;
  std::vector<std::string> sent;
  Session session{printer, "test", [this](std::string_view b) { sent.emplace_back(b); }};
};

std::string Log(const VirtualPrinter& p) {
  std::string all;
  for (const auto& l : p.LogFrom(0, nullptr)) all += l + "\n";
  return all;
}

const std::string kDleEot[] = {"\x10\x04\x01"s, "\x10\x04\x02"s, "\x10\x04\x03"s, "\x10\x04\x04"s};
const std::string kEscV = "\x1Bv";

TEST(PrinterState, StatusCommandsDecodeInTheLog) {
  const struct {
    std::string bytes;
    const char* description;
  } cases[] = {
      {"\x10\x04\x03", "status query DLE EOT 3 (error cause)"},
      {"\x1DI\x43", "identity query GS I 67 (model name)"},
      {"\x1DI\x02", "identity query GS I 2 (type id)"},
      {"\x1DI\x07", "identity query GS I 7 (unknown, not answered)"},
      {"\x1D\x61\x00"s, "automatic status back off"},
      {"\x1D\x61\x0A", "automatic status back on: online/offline, paper sensor"},
      {"\x10\x05\x02", "recovery request DLE ENQ 2 (recover from an error, clear the buffers)"},
      {"\x10\x05\x00"s, "real-time request DLE ENQ 0 (ignored)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vptest::Descriptions(vptest::Decode(c.bytes, 1)), std::vector<std::string>{c.description});
}

TEST(PrinterState, RepliesOfEachState) {
  struct Case {
    PrinterState state;
    std::string dleEot;  // n = 1, 2, 3, 4
    std::string escV;
    std::string asb;
  } cases[] = {
      {S::Online, "\x12\x12\x12\x12", "\x00"s, "\x10\x00\x00\x00"s},
      {S::Offline, "\x1A\x12\x12\x12", "\x0C", "\x18\x00\x00\x00"s},
      {S::Silent, "", "", ""},
      {S::CoverOpen, "\x1A\x16\x12\x12", "\x0C", "\x38\x00\x00\x00"s},
      {S::PaperNearEnd, "\x12\x12\x12\x1E", "\x03", "\x10\x00\x03\x00"s},
      {S::PaperEnd, "\x1A\x32\x12\x72", "\x0C", "\x18\x00\x0C\x00"s},
      // Waiting for online recovery (DLE ENQ) beside the cutter error.
      {S::CutterError, "\x3A\x52\x1A\x12", "\x0C", "\x18\x09\x00\x00"s},
      {S::RecoverableError, "\x1A\x52\x52\x12", "\x0C", "\x18\x40\x00\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StateName(c.state));
    VirtualPrinter printer({.state = c.state});
    Connection job(printer);
    std::string replies;
    for (const std::string& q : kDleEot) replies += job.Feed(q);
    EXPECT_EQ(replies, c.dleEot);
    EXPECT_EQ(job.Feed(kEscV), c.escV);
    EXPECT_EQ(job.Feed("\x1D\x61\x0F"), c.asb);  // enabling ASB sends the status as it is
    // No other n is answered, in any state.
    EXPECT_EQ(job.Feed("\x10\x04\x00\x10\x04\x05"s), "");
    // The fixed bits: 1 and 4 on, 0 and 7 off.
    for (const char b : c.dleEot) EXPECT_EQ(static_cast<uint8_t>(b) & 0x93, 0x12);
  }
}

TEST(PrinterState, IdentityAsConfiguredInEveryStateButSilent) {
  Identity id;
  id.modelId = 0x42;
  id.typeId = 0x03;
  id.firmwareId = 0x21;
  id.firmware = "2.07";
  id.maker = "Maker";
  id.modelName = "Model X";
  id.serial = "SN123";
  const struct {
    int n;
    std::string reply;
  } cases[] = {
      {1, "\x42"},
      {49, "\x42"},
      {2, "\x03"},
      {50, "\x03"},
      {3, "\x21"},
      {51, "\x21"},
      {65, "_2.07\0"s},
      {66, "_Maker\0"s},
      {67, "_Model X\0"s},
      {68, "_SN123\0"s},
      {69, "_CHINA GB18030\0"s},
      {0, ""},
      {4, ""},
      {64, ""},
      {70, ""},
  };
  for (const PrinterState state : kAllStates) {
    VirtualPrinter printer({.state = state, .identity = id});
    Connection job(printer);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(StateName(state)) + " GS I " + std::to_string(c.n));
      EXPECT_EQ(job.Feed("\x1DI"s + static_cast<char>(c.n)), state == S::Silent ? "" : c.reply);
    }
  }
  EXPECT_EQ(Model().identity().typeId, kTypeTwoByte | kTypeCutter | kTypeBlackMark);
}

// Automatic status back goes to the connections that asked for it, when
// what they asked for changes.
TEST(PrinterState, AutomaticStatusBackOnAChange) {
  const struct {
    const char* name;
    int mask;
    PrinterState change;
    bool sent;
  } cases[] = {
      {"online/offline sees the cover", kAsbOnline, S::CoverOpen, true},
      {"online/offline sees going offline", kAsbOnline, S::Offline, true},
      {"online/offline does not see the paper near end", kAsbOnline, S::PaperNearEnd, false},
      {"paper sees the paper near end", kAsbPaper, S::PaperNearEnd, true},
      {"paper sees the paper end", kAsbPaper, S::PaperEnd, true},
      {"errors see the cutter", kAsbError, S::CutterError, true},
      {"errors do not see the cover", kAsbError, S::CoverOpen, false},
      {"drawer sees no state", kAsbDrawer, S::CutterError, false},
      {"everything, but the printer fell silent", 0x0F, S::Silent, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPrinter printer;
    Connection job(printer), other(printer);
    ASSERT_EQ(job.Feed("\x1D\x61"s + static_cast<char>(c.mask)).size(), 4u);
    printer.SetCondition(c.change, true);
    EXPECT_EQ(job.sent, c.sent ? std::vector{AsbStatus(c.change)} : std::vector<std::string>{});
    EXPECT_TRUE(other.sent.empty());  // it never asked
    // Switched off, nothing more comes.
    EXPECT_EQ(job.Feed("\x1D\x61\x00"s), "");
    printer.SetState(S::Online);
    EXPECT_EQ(job.sent.size(), c.sent ? 1u : 0u);
  }
}

// While not ready the printer keeps what comes and answers status at once;
// ready again, it prints what waited, in order.
TEST(PrinterState, PrintingStopsWhileNotReadyAndGoesOn) {
  for (const PrinterState state :
       {S::Offline, S::CoverOpen, S::PaperEnd, S::CutterError, S::RecoverableError}) {
    SCOPED_TRACE(StateName(state));
    VirtualPrinter printer({.state = state});
    Connection job(printer);
    EXPECT_EQ(job.Feed("AB\n\x10\x04\x01\x1D\x56\x00"s), DleEotReply(state, 1));
    {
      std::lock_guard lock(printer.Mutex());
      EXPECT_EQ(printer.model().paper().Height(), 0);
      EXPECT_EQ(printer.model().counters().fullCuts, 0);
    }
    EXPECT_NE(Log(printer).find("not ready (" + std::string(StateWords(state)) + "): printing stopped"),
              std::string::npos)
        << Log(printer);
    printer.SetState(S::Online);
    EXPECT_NE(Log(printer).find("ready: printing the 3 commands that waited"), std::string::npos);
    std::lock_guard lock(printer.Mutex());
    EXPECT_GT(printer.model().paper().Roll().Count(), 0u);
    EXPECT_EQ(printer.model().counters().fullCuts, 1);
  }
  // A near end and a silent printer print on.
  for (const PrinterState state : {S::PaperNearEnd, S::Silent}) {
    VirtualPrinter printer({.state = state});
    Connection job(printer);
    job.Feed("AB\n\x1D\x56\x00"s);
    std::lock_guard lock(printer.Mutex());
    EXPECT_EQ(printer.model().counters().fullCuts, 1) << StateName(state);
  }
}

// Text that waits is logged as it will print: in the code page the commands
// waiting before it choose, not the one in force when it came.
TEST(PrinterState, WaitingTextIsLoggedInTheCodePageItWillPrintIn) {
  VirtualPrinter printer({.state = S::PaperEnd});
  Connection job(printer);
  job.Feed(
      "caf\xE9\n\x1Bt\x10"
      "caf\xE9\n\x1B@caf\xE9\n"s);
  const std::string log = Log(printer);
  EXPECT_NE(log.find("text \"caf\xC3\xA9\""), std::string::npos) << log;
  // Before the page and after the reset: the printer's own page, in which
  // the byte is a theta.
  size_t own = 0;
  for (size_t at = log.find("text \"caf\xCE\x98\""); at != std::string::npos;
       at = log.find("text \"caf\xCE\x98\"", at + 1))
    ++own;
  EXPECT_EQ(own, 2u) << log;
  printer.SetState(S::Online);
  EXPECT_NE(Log(printer).find("ready: printing the 8 commands that waited"), std::string::npos)
      << Log(printer);
}

// With ESC c 4 choosing the near-end sensor, a near end stops printing as
// the paper end does: offline, stopped by a paper sensor, what comes waits;
// new paper, or ESC c 4 choosing no sensor before the near end, prints on.
TEST(PrinterState, ANearEndStopsPrintingWhereEscC4SaysSo) {
  VirtualPrinter printer({.state = S::PaperNearEnd});
  Connection job(printer);
  job.Feed(
      "AB\n\x1B"
      "c4\x03"s);
  EXPECT_NE(Log(printer).find("state: paper near its end (ESC c 4) - printing stops"), std::string::npos)
      << Log(printer);
  // Offline; stopped by a paper sensor; the near end.
  EXPECT_EQ(job.Feed("\x10\x04\x01\x10\x04\x02\x10\x04\x04"s), "\x1A\x32\x1E"s);
  job.Feed("CD\n\x1D\x56\x00"s);
  EXPECT_NE(Log(printer).find("not ready (paper near its end): printing stopped"), std::string::npos)
      << Log(printer);
  {
    std::lock_guard lock(printer.Mutex());
    EXPECT_EQ(printer.model().counters().fullCuts, 0);
  }
  printer.SetCondition(S::PaperNearEnd, false);
  EXPECT_NE(Log(printer).find("ready: printing the 3 commands that waited"), std::string::npos)
      << Log(printer);
  {
    std::lock_guard lock(printer.Mutex());
    EXPECT_EQ(printer.model().counters().fullCuts, 1);
  }
  // Chosen off, a near end prints on.
  job.Feed(
      "\x1B"
      "c4\x00"s);
  printer.SetCondition(S::PaperNearEnd, true);
  job.Feed("EF\n\x1D\x56\x00"s);
  std::lock_guard lock(printer.Mutex());
  EXPECT_EQ(printer.model().counters().fullCuts, 2);
}

TEST(PrinterState, RecoveryRequests) {
  const struct {
    const char* name;
    Conditions state;
    std::string request;
    bool printsAfter;  // the text that waited
    bool readyAfter;
  } cases[] = {
      {"DLE ENQ 1 ends a cutter error and prints on", S::CutterError, "\x10\x05\x01", true, true},
      {"DLE ENQ 2 ends it and drops what waited", S::CutterError, "\x10\x05\x02", false, true},
      {"DLE ENQ 1 ends a recoverable error", S::RecoverableError, "\x10\x05\x01", true, true},
      {"DLE ENQ 0 is no recovery", S::CutterError, "\x10\x05\x00"s, false, false},
      {"no command closes the cover", S::CoverOpen, "\x10\x05\x01", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPrinter printer({.state = c.state, .recoverAfterMs = 0});
    Connection job(printer);
    job.Feed("AB\n");
    job.Feed(c.request);
    EXPECT_EQ(printer.State().Ready(), c.readyAfter);
    std::lock_guard lock(printer.Mutex());
    EXPECT_EQ(printer.model().paper().Height() > 0, c.printsAfter);
  }
  // A cover left open keeps it stopped after the cutter recovers.
  Conditions both(S::CoverOpen);
  both.Set(S::CutterError, true);
  VirtualPrinter printer({.state = both});
  Connection job(printer);
  job.Feed("\x10\x05\x01");
  EXPECT_EQ(printer.State(), Conditions(S::CoverOpen));
}

TEST(PrinterState, ARecoverableErrorEndsByItself) {
  VirtualPrinter printer({.state = S::RecoverableError, .recoverAfterMs = 50});
  Connection job(printer);
  job.Feed("AB\n\x1D\x61\x04"s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return printer.State().Ready(); }, 20000));
  EXPECT_NE(Log(printer).find("state: online (recovered by itself) - printing goes on"), std::string::npos);
  std::lock_guard lock(printer.Mutex());
  EXPECT_GT(printer.model().paper().Height(), 0);
  ASSERT_EQ(job.sent.size(), 1u);
  EXPECT_EQ(job.sent[0], AsbStatus(Conditions()));
}

TEST(PrinterState, ControlLines) {
  VirtualPrinter printer;
  const struct {
    const char* line;
    bool ok;
    Conditions after;
  } steps[] = {
      {"state cover-open", true, S::CoverOpen},
      {"set paper-near-end", true,
       [] {
         Conditions c(S::CoverOpen);
         c.Set(S::PaperNearEnd, true);
         return c;
       }()},
      {"clear cover-open", true, S::PaperNearEnd},
      {"  state   paper-end  cutter-error ", true,
       [] {
         Conditions c(S::PaperEnd);
         c.Set(S::CutterError, true);
         return c;
       }()},
      {"", true, {}},
      {"# a comment", true, {}},
      {"state online", true, S::Online},
      {"state", false, {}},
      {"state paper-out", false, {}},
      {"set online", false, {}},
      {"set cover-open paper-end", false, {}},
      {"open cover", false, {}},
  };
  Conditions expected;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    const auto problem = RunControlLine(printer, s.line);
    EXPECT_EQ(!problem, s.ok) << *problem;
    const bool blank = std::string(s.line).find_first_not_of(' ') == std::string::npos || s.line[0] == '#';
    if (s.ok && !blank) expected = s.after;
    EXPECT_EQ(printer.State(), expected);
  }
}
}  // namespace
