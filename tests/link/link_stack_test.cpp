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
#include "tests/support/net_calls.h"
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

TEST(LinkStackTest, EthernetGoesThroughTheLibraryItWasGiven) {
  std::vector<std::string> calls;
  auto net = std::make_unique<NetCalls>(calls);
  net->openResult = 1;
  LinkStack stack(TestDevices(), std::move(net));
  Transfer transfer;
  EXPECT_EQ(stack.Link().SendToPrinter(Bytes({0x1B, 0x40, 0x00}), Ethernet(), {}, transfer),
            SendOutcome::SentNetwork);
  EXPECT_EQ(calls, (std::vector<std::string>{"open 127.0.0.1 5 7", "send 3", "close"}));
}

}  // namespace
