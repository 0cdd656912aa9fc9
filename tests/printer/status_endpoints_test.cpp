// Status, identity and automatic status back as a host sees them, over a
// pseudo-terminal and over TCP on 127.0.0.1, in every state.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <string>

#include "printer/endpoints.h"
#include "tests/printer/printer_process.h"

using namespace printset::vprinter;
using namespace std::string_literals;
using vptest::Peer;

namespace {
using S = PrinterState;

// The printer on both endpoints at once.
struct Endpoints {
  explicit Endpoints(PrinterOptions options) : printer(std::move(options)) {}
  VirtualPrinter printer;
  PtyEndpoint pty{printer};
  TcpEndpoint tcp{printer, "127.0.0.1", 0};

  // The host's end of each, with its name.
  std::vector<std::pair<const char*, Peer>> Peers() {
    std::vector<std::pair<const char*, Peer>> out;
    out.emplace_back("pty", Peer::Serial(pty.Path()));
    out.emplace_back("TCP", Peer::Tcp(tcp.Port()));
    return out;
  }

  // A query and what came back once the printer has dealt with it: the
  // endpoint writes the answer before it counts the query done.
  std::string Exchange(const Peer& peer, const std::string& query, size_t expected) {
    const int before = printer.QueriesDone();
    peer.Write(query);
    if (!QTest::qWaitFor([&] { return printer.QueriesDone() > before; }, 20000)) return "(not dealt with)";
    return peer.Read(std::max<size_t>(expected, 1),
                     expected ? std::chrono::milliseconds(20000) : std::chrono::milliseconds(0));
  }
};

TEST(StatusOverEndpoints, EveryStateAnswersAlikeOnThePtyAndOnTcp) {
  Identity id;
  id.modelName = "VP-80";
  id.firmware = "3.1";
  for (const PrinterState state : kAllStates) {
    Endpoints e({.state = state, .identity = id});
    for (auto& [name, peer] : e.Peers()) {
      SCOPED_TRACE(std::string(StateName(state)) + " on " + name);
      ASSERT_TRUE(peer.Open());
      for (int n = 1; n <= 4; ++n) {
        const std::string want = DleEotReply(state, n);
        EXPECT_EQ(e.Exchange(peer, "\x10\x04"s + static_cast<char>(n), want.size()), want) << "DLE EOT " << n;
      }
      EXPECT_EQ(e.Exchange(peer, "\x1Bv", EscVReply(state).size()), EscVReply(state));
      const std::string model = state == S::Silent ? "" : "_VP-80\0"s;
      EXPECT_EQ(e.Exchange(peer, "\x1DIC", model.size()), model);
      const std::string firmware = state == S::Silent ? "" : "_3.1\0"s;
      EXPECT_EQ(e.Exchange(peer, "\x1DI\x41", firmware.size()), firmware);
    }
  }
}

TEST(StatusOverEndpoints, AnswersWaitForTheReplyDelay) {
  Endpoints e({.replyDelayMs = 150});
  for (auto& [name, peer] : e.Peers()) {
    SCOPED_TRACE(name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(peer.Ask("\x10\x04\x01", 1), "\x12");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  }
}

TEST(StatusOverEndpoints, AutomaticStatusBackFollowsTheState) {
  Endpoints e({});
  for (auto& [name, peer] : e.Peers()) {
    SCOPED_TRACE(name);
    e.printer.SetState(S::Online);
    // Online/offline only: the status now, then at each change of it.
    EXPECT_EQ(peer.Ask("\x1D\x61\x02", 4), "\x10\x00\x00\x00"s);
    e.printer.SetCondition(S::CoverOpen, true);
    EXPECT_EQ(peer.Read(4), "\x38\x00\x00\x00"s);
    e.printer.SetCondition(S::PaperNearEnd, true);  // not asked for
    e.printer.SetCondition(S::CoverOpen, false);
    EXPECT_EQ(peer.Read(4), "\x10\x00\x03\x00"s);
    peer.Write("\x1D\x61\x00"s);
  }
}

TEST(StatusOverEndpoints, PrintingWaitsForThePaper) {
  Endpoints e({.state = S::PaperEnd});
  for (auto& [name, peer] : e.Peers()) {
    SCOPED_TRACE(name);
    e.printer.SetState(S::PaperEnd);
    const int cuts = [&] {
      std::lock_guard lock(e.printer.Mutex());
      return e.printer.model().counters().fullCuts;
    }();
    // The status after the receipt answers once the receipt is in.
    EXPECT_EQ(peer.Ask("Receipt\n\x1D\x56\x00\x10\x04\x01"s, 1), "\x1A");
    {
      std::lock_guard lock(e.printer.Mutex());
      EXPECT_EQ(e.printer.model().counters().fullCuts, cuts);
    }
    e.printer.SetState(S::Online);
    std::lock_guard lock(e.printer.Mutex());
    EXPECT_EQ(e.printer.model().counters().fullCuts, cuts + 1);
  }
  std::string log;
  for (const auto& l : e.printer.LogFrom(0, nullptr)) log += l + "\n";
  EXPECT_NE(log.find("not ready (paper end): printing stopped"), std::string::npos) << log;
}
}  // namespace

namespace {
// What waits for printing to go on has a limit: beyond it the printer reads
// no more and the sender waits, as on a full buffer; nothing is lost.
TEST(StatusOverEndpoints, AFullBufferHoldsTheSender) {
  constexpr size_t kLimit = 64 << 10;
  Endpoints e({.state = S::CoverOpen, .maxHeldBytes = kLimit});
  Peer peer = Peer::Tcp(e.tcp.Port());
  ASSERT_TRUE(peer.Open());
  // NUL bytes: the printer skips them, so the paper stays small.
  const std::string block(16 << 10, '\0');
  size_t sent = 0;
  auto sendSome = [&] {
    const ssize_t n = ::send(peer.Fd(), block.data(), block.size(), MSG_DONTWAIT);
    if (n > 0) sent += static_cast<size_t>(n);
    return n > 0;
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        sendSome();
        return e.printer.BufferFull();
      },
      20000));
  // Nobody reads now: the socket's buffers fill, and the sender must wait.
  while (sendSome() && sent < (size_t{256} << 20)) {
  }
  ASSERT_LT(sent, size_t{256} << 20) << "the printer read on";
  EXPECT_TRUE(e.printer.BufferFull());
  e.printer.SetState(S::Online);
  peer.Write("\x10\x04\x01");
  // The rest goes in, then the answer to the query behind it.
  EXPECT_EQ(peer.Read(1), "\x12");
  std::lock_guard lock(e.printer.Mutex());
  EXPECT_EQ(e.printer.model().counters().unknownBytes, 0);
}
}  // namespace
