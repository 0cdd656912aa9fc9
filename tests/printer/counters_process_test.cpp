// "printset counters" and "printset counters-reset" as processes against printset-printer over TCP on
// 127.0.0.1, after jobs that cut and feed, and against a listener that
// never answers.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/printer/printer_process.h"
#include "tests/support/tcp_listener.h"

using vptest::Peer;
using vptest::PrinterProcess;
using namespace std::string_literals;
using namespace std::chrono_literals;

namespace {
struct Printset {
  std::string out;
  int exitCode = -1;
};

Printset Counters(int port, std::vector<std::string> more = {}) {
  std::vector<std::string> words = {"counters", "--ip", "127.0.0.1"};
  words.insert(words.end(), more.begin(), more.end());
  PrinterProcess printset(words, {"PRINTSET_NET_PORT=" + std::to_string(port)}, PRINTSET_BINARY);
  Printset run;
  run.out = printset.ReadToEnd();
  run.exitCode = printset.Wait();
  return run;
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// A job on a connection of its own; GS r 1 is answered in turn, so once
// it has come the printer has done everything before it.
void Job(int port, const std::string& bytes) {
  const Peer peer = Peer::Tcp(port);
  ASSERT_TRUE(peer.Open());
  EXPECT_EQ(peer.Ask(bytes + "\x1Dr\x01"s, 1).size(), 1u);
}

TEST(CountersCommand, ShowsWhatThePrinterDidAndWhatGsG0Reset) {
  PrinterProcess printer({"--headless", "--listen", "127.0.0.1:0"});
  const std::smatch listening = printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"));
  ASSERT_FALSE(listening.empty()) << printer.Text();
  const int port = std::stoi(listening[1].str());

  // Five cuts and ten lines fed.
  Job(port,
      "\x1DV\x00\x1DV\x01\x1DV\x00\x1Bi\x1DV\x00\x1B"
      "d\x0A"s);
  Printset run = Counters(port);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  for (const char* line : {"cuts: 5 (since reset 5)", "fed lines: 10 (since reset 10)",
                           "head energizing: 0 (since reset 0)", "operating hours: 0 (since reset 0)"})
    EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;

  // counters-reset (GS g 0) resets the resettable counter alone; two cuts more.
  PrinterProcess reset({"counters-reset", "cuts", "--ip", "127.0.0.1"},
                       {"PRINTSET_NET_PORT=" + std::to_string(port)}, PRINTSET_BINARY);
  reset.ReadToEnd();
  EXPECT_EQ(reset.Wait(), 0) << reset.Text();
  Job(port, "\x1DV\x00\x1DV\x01"s);
  run = Counters(port, {"--report", "json"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("\"type\":\"counters\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"cuts\":{\"since-reset\":2,\"total\":7}"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"fed-lines\":{\"since-reset\":10,\"total\":10}"), std::string::npos) << run.out;
}

TEST(CountersCommand, APortThatNeverAnswersIsNotAnswered) {
  TcpListener silent;
  const Printset run = Counters(silent.Port(), {"--answer-timeout", "200"});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  for (const char* line : {"fed lines: not answered", "cuts: not answered", "operating hours: not answered"})
    EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
  // Two queries unanswered before any answer: it asks no more.
  ASSERT_TRUE(silent.WaitForClosed(1, 20s));
  EXPECT_EQ(silent.AllReceived(), "\x1Dg2\x00\x14\x00\x1Dg2\x00\x94\x00"s);
}

}  // namespace
