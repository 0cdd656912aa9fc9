// The stack each front end makes: its link opens the stack's own ports,
// as they are when it connects, and sends Ethernet through the stack's
// network library.
#include "link/link_stack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "link/transfer.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_listener.h"

using namespace printset;

namespace {
using namespace std::chrono_literals;

ChannelChoice Com3At19200() {
  ChannelChoice choice;
  choice.portIndex = PortPosition("COM3");
  choice.rateText = "19200";
  return choice;
}

ChannelChoice Ethernet() {
  ChannelChoice choice;
  choice.portIndex = PortPosition("Ethernet");
  choice.address = "127.0.0.1";
  return choice;
}

// The windows and the fleet set ports on a stack already made.
TEST(LinkStackTest, PortsSetAfterwardsAreTheOnesTheLinkOpens) {
  LinkStack stack(TestDevices());
  PtyPair printer;
  TcpListener listener;
  stack.Devices().Set("COM3", printer.SlavePath());
  stack.Devices().SetNetPort(listener.Port());
  const ByteString init = Bytes({0x1B, 0x40});

  Transfer serial;
  EXPECT_EQ(stack.Link().SendToPrinter(init, Com3At19200(), {}, serial), SendOutcome::SentSerial);
  EXPECT_EQ(printer.Read(5s, 2), "\x1B\x40");
  EXPECT_EQ(stack.ComPort().Port(), "COM3") << "the link's serial port is the stack's";
  EXPECT_EQ(stack.ComPort().BaudRate(), 19200);
  EXPECT_FALSE(stack.ComPort().Connected());

  Transfer network;
  EXPECT_EQ(stack.Link().SendToPrinter(init, Ethernet(), {}, network), SendOutcome::SentNetwork);
  ASSERT_TRUE(listener.WaitForClosed(1, 5s));
  EXPECT_EQ(listener.AllReceived(), "\x1B\x40");
}

// Stands in for the network library: keeps its calls, reaches nothing.
struct NetCalls : NetLibrary {
  std::vector<std::string>& calls;
  explicit NetCalls(std::vector<std::string>& into) : calls(into) {}
  unsigned char TZNetOpen(const char* address, int, int, Transfer*) override {
    calls.push_back(std::string("open ") + address);
    return 1;
  }
  int TZNetSend(const char*, int length, Transfer*) override {
    calls.push_back("send " + std::to_string(length));
    return length;
  }
  int TZNetClose() override {
    calls.push_back("close");
    return 0;
  }
  int LastSendError() const override { return 0; }
  int BytesDelivered() const override { return 0; }
};

TEST(LinkStackTest, EthernetGoesThroughTheLibraryItWasGiven) {
  std::vector<std::string> calls;
  LinkStack stack(TestDevices(), std::make_unique<NetCalls>(calls));
  Transfer transfer;
  EXPECT_EQ(stack.Link().SendToPrinter(Bytes({0x1B, 0x40, 0x00}), Ethernet(), {}, transfer),
            SendOutcome::SentNetwork);
  EXPECT_EQ(calls, (std::vector<std::string>{"open 127.0.0.1", "send 3", "close"}));
}

}  // namespace
