// The one run path on its own, without windows or a command line: what a
// front end gets back when the printer refuses the connection.
#include "engine/run.h"

#include <gtest/gtest.h>

#include <string>

#include "link/link_stack.h"
#include "tests/support/files.h"
#include "tests/support/tcp_listener.h"

using namespace printset;

namespace {

// A send and the readings of any port meet a refused connection the same
// way: the outcome, the notice, the record's outcome and its reason.
TEST(RunPath, ARefusedConnectionEndsASendAndAReadingAlike) {
  const int port = TcpListener::RefusedPort();  // opened and closed again: nothing listens
  LinkStack stack(TestDevices());
  stack.Devices().SetNetPort(port);
  const std::string reason = "cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused";
  const struct {
    const char* action;
    Values values;
  } cases[] = {{"print-speed", {{"speed", "250"}}}, {"status", {}}, {"identify", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    RunRequest request;
    request.action = FindAction(c.action);
    ASSERT_NE(request.action, nullptr);
    request.values = c.values;
    request.choice.portIndex = PortPosition("Ethernet");
    request.choice.portText = "Ethernet";
    request.choice.address = "127.0.0.1";
    // The delivery tells it, as a result; it raises nothing.
    const Prepared prepared = Prepare(*request.action, request.values, request.choice);
    ASSERT_TRUE(prepared.plan);
    Transfer delivering;
    const RunResult delivered = Deliver(stack.Link(), *prepared.plan, delivering);
    EXPECT_EQ(delivered.outcome, RunOutcome::ConnectFailed);
    ASSERT_EQ(delivered.notices.size(), 1u);
    EXPECT_EQ(delivered.notices[0].window, "Connect error");
    EXPECT_EQ(delivered.notices[0].shell, reason);

    Transfer transfer;
    const printset::ActionRun run = RunAction(stack.Link(), request, transfer);
    EXPECT_EQ(run.outcome, RunOutcome::ConnectFailed);
    EXPECT_FALSE(run.error) << "told, not raised";
    ASSERT_TRUE(run.notice);
    EXPECT_EQ(run.notice->window, "Connect error");
    EXPECT_EQ(run.notice->shell, reason);
    EXPECT_EQ(run.notice->shell, ConnectFailedText(stack.Link(), request.choice));
    EXPECT_EQ(run.record.outcome, "connect failed");
    EXPECT_EQ(run.record.error, reason);
    EXPECT_EQ(run.record.sent, 0u);
    EXPECT_EQ(run.record.target, "127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(run.result.status);
    EXPECT_FALSE(run.result.identity);
  }
}

}  // namespace
