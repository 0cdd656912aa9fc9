// What a network send may claim: a printer that resets the connection has
// not taken the job, however many bytes its stack acknowledged; a printer
// asked after the last byte confirms it, and one that never reads is never
// confirmed. Printers are listeners of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/bytes.h"
#include "link/comport.h"
#include "link/devices.h"
#include "link/printer_link.h"
#include "link/transfer.h"
#include "link/vovarid.h"
#include "tests/support/tcp_listener.h"

using namespace printset;

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Delivery : public ::testing::Test {
 protected:
  void At(const TcpListener& printer) { devices_.SetNetPort(printer.Port()); }
  ChannelChoice Ethernet() const {
    ChannelChoice choice;
    choice.portIndex = PortPosition("Ethernet");
    choice.portText = "Ethernet";
    choice.address = "127.0.0.1";
    return choice;
  }
  SendOutcome Send(const ByteString& bytes, bool confirm, Transfer& transfer) {
    SendOptions options;
    options.confirm = confirm;
    return link_.SendToPrinter(bytes, Ethernet(), options, transfer);
  }

  DeviceMap devices_;
  VOVarID net_{devices_};
  TComPort cp_{devices_};
  PrinterLink link_{devices_, net_, cp_};
};

ByteString Job(size_t size) {
  ByteString out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i * 7 % 251);
  return out;
}

// The printer reads part of the job, or all of it, and resets: its stack
// acknowledged what it was sent, yet the send fails and says how much the
// printer can have taken.
TEST_F(Delivery, AResetFailsTheSendWhateverWasAcknowledged) {
  const struct {
    const char* name;
    size_t size;
    size_t resetAfter;
  } cases[] = {
      {"mid NV logo", 23628, 2972},
      {"mid 8-byte line", 8, 2},
      {"after the whole line", 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool confirm : {false, true}) {
      TcpListener printer({.resetAfter = c.resetAfter});
      At(printer);
      Transfer transfer;
      try {
        Send(Job(c.size), confirm, transfer);
        ADD_FAILURE() << "a reset passed for a send";
      } catch (const AppError& e) {
        EXPECT_NE(e.ShellText().find("reset"), std::string::npos) << e.ShellText();
        EXPECT_NE(e.ShellText().find(" of " + std::to_string(c.size) + " bytes"), std::string::npos)
            << e.ShellText();
      }
      EXPECT_EQ(link_.LastProof().state, DeliveryProof::NotAsked);
    }
  }
}

TEST_F(Delivery, APrinterThatReadsEverythingConfirmsTheJob) {
  TcpListener printer({.statusReply = 0x12});
  At(printer);
  Transfer transfer;
  EXPECT_EQ(Send(Job(23628), true, transfer), SendOutcome::SentNetwork);
  EXPECT_EQ(link_.LastProof().state, DeliveryProof::Confirmed);
  ASSERT_TRUE(printer.WaitForClosed(1, 20s));
  // The job whole, then the query; the query is no byte of the job's count.
  EXPECT_TRUE(printer.Received()[0] == Job(23628) + ByteString("\x10\x04\x01", 3));
  EXPECT_EQ(transfer.Sent(), 23628u);

  Transfer plain;
  EXPECT_EQ(Send(Job(8), false, plain), SendOutcome::SentNetwork);
  EXPECT_EQ(link_.LastProof().state, DeliveryProof::NotAsked);
}

// Firmware that stops reading while its stack still acknowledges: never
// confirmed. Where it answers a query on a connection of its own, it had
// its chance and the send fails; where it answers nothing at all, the send
// stays unconfirmed and says why. Either way within the stall limit and
// the answer window.
TEST_F(Delivery, FirmwareThatNeverReadsIsNeverConfirmed) {
  const struct {
    const char* name;
    TcpListener::Options printer;
    bool fails;
  } cases[] = {
      {"answers on a fresh connection", {.readAtMost = 100, .statusReply = 0x12}, true},
      {"answers nothing", {.paused = true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TcpListener printer(c.printer);
    At(printer);
    Transfer transfer;
    transfer.SetStallLimit(1s);
    const auto start = Clock::now();
    if (c.fails) {
      try {
        Send(Job(5000), true, transfer);
        ADD_FAILURE() << "confirmed or sent: " << link_.LastProof().why;
      } catch (const AppError& e) {
        EXPECT_NE(e.ShellText().find("did not read the job"), std::string::npos) << e.ShellText();
      }
    } else {
      EXPECT_EQ(Send(Job(5000), true, transfer), SendOutcome::SentNetwork);
      EXPECT_EQ(link_.LastProof().state, DeliveryProof::Unconfirmed);
      EXPECT_NE(link_.LastProof().why.find("answers no status query"), std::string::npos);
    }
    EXPECT_LT(Clock::now() - start, 1s + timeouts::kFirstAnswerWait + 5s);
  }
}

// A cancel while the link waits for the answer ends it at once.
TEST_F(Delivery, ACancelEndsTheWaitForTheAnswer) {
  TcpListener printer({.paused = true});
  At(printer);
  Transfer transfer;
  transfer.SetStallLimit(60s);
  std::thread cancel([&] {
    printer.WaitForAccepted(1, 20s);
    transfer.Cancel();
  });
  const auto start = Clock::now();
  EXPECT_THROW(
      {
        Transfer::Watch watch(transfer);
        Send(Job(8), true, transfer);
      },
      ESendCancelled);
  cancel.join();
  EXPECT_LT(Clock::now() - start, 20s);
}
}  // namespace
