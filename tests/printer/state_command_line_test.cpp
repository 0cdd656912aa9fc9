// printset-printer's state and identity from its command line, and its
// state switched by control lines on standard input while it runs headless.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/printer/printer_process.h"

using namespace std::string_literals;
using vptest::Peer;
using vptest::PrinterProcess;

namespace {
TEST(PrinterStateCommandLine, StartsInItsStateAndSwitchesByControlLines) {
  PrinterProcess printer({"--headless", "--listen", "127.0.0.1:0", "--pty", "--state",
                          "cover-open,paper-near-end", "--model-id", "66", "--model-name", "VP 80",
                          "--firmware", "2.01", "--maker", "Acme", "--serial", "S-77"});
  // A match points into the text read so far: take it before reading on.
  const std::smatch port = printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"));
  ASSERT_FALSE(port.empty()) << printer.Text();
  Peer tcp = Peer::Tcp(std::stoi(port[1]));
  const std::smatch pty = printer.ReadUntil(std::regex("serial port (/dev/\\S+)\\n"));
  ASSERT_FALSE(pty.empty()) << printer.Text();
  Peer serial = Peer::Serial(pty[1]);
  EXPECT_NE(printer.Text().find("== state: cover open, paper near its end - printing stops"),
            std::string::npos);
  for (const Peer* peer : {&tcp, &serial}) {
    ASSERT_TRUE(peer->Open());
    EXPECT_EQ(peer->Ask("\x10\x04\x02\x10\x04\x04", 2), "\x16\x1E");
    EXPECT_EQ(peer->Ask("\x1DI\x01", 1), "B");
    const std::string texts = "_VP 80\0_2.01\0_Acme\0_S-77\0"s;
    EXPECT_EQ(peer->Ask("\x1DI\x43\x1DI\x41\x1DI\x42\x1DI\x44", texts.size()), texts);
  }
  // Automatic status back on TCP sees the control lines.
  EXPECT_EQ(tcp.Ask("\x1D\x61\x0A", 4), "\x38\x00\x03\x00"s);
  printer.Say("state paper-end");
  EXPECT_EQ(tcp.Read(4), "\x18\x00\x0C\x00"s);
  EXPECT_FALSE(printer.ReadUntil(std::regex("== state: paper end\\n")).empty()) << printer.Text();
  EXPECT_EQ(serial.Ask("\x10\x04\x04", 1), "\x72");
  // A wrong line is refused; the printer runs on.
  printer.Say("open the cover");
  printer.Say("clear paper-end");
  EXPECT_EQ(tcp.Read(4), "\x10\x00\x00\x00"s);
  EXPECT_EQ(serial.Ask("\x10\x04\x01", 1), "\x12");
  printer.Stop();
  EXPECT_EQ(printer.Wait(), 0);
}

TEST(PrinterStateCommandLine, BadStateAndIdentityOptionsAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--state", "paper-out"},
      {"--state", "cover-open,"},
      {"--model-id", "256"},
      {"--type-id", "-1"},
      {"--recover-after", "soon"},
      {"--serial", ""},
      {"--maker", std::string(81, 'M')},
      {"--model-name", "tab\there"},
  };
  for (auto args : bad) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    args.insert(args.begin(), "--headless");
    PrinterProcess printer(args);
    EXPECT_EQ(printer.Wait(), 2);
  }
}
}  // namespace
