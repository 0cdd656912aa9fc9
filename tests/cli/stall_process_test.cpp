// A send that stops moving, seen from the shell: the stall limit ends it
// with the count of what went out, and SIGINT or SIGTERM end it at once
// with 130 or 143, the count, and the JSON record.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_listener.h"

using namespace std::chrono_literals;

namespace {
// Gives each test a temporary directory that holds its input files and is passed to each process
// the test starts.
class StallProcess : public ::testing::Test {
 protected:
  // Writes `size` bytes of 'H' to a file named after the size and returns its path; a second call
  // with the same size rewrites the same file.
  std::string File(size_t size) {
    const auto path = temp_.Path() / ("bytes-" + std::to_string(size));
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << std::string(size, 'H');
    return path.string();
  }
  TempDir temp_{"printset-stall-cli"};
};
}  // namespace

TEST_F(StallProcess, APrinterThatStopsTakingEndsAtTheLimitWithTheCount) {
  // Both cases expect the send to stall: the listener is created paused and the pseudo-terminal's
  // other side is never read.
  TcpListener network(TcpListener::Options{.paused = true});
  PtyPair serial;  // nobody reads the printer's side
  const struct {
    const char* name;
    size_t size;
    std::vector<std::string> channel, env;
  } cases[] = {
      {"TCP", 3'000'000, {"--ip", "127.0.0.1"}, {"PRINTSET_NET_PORT=" + std::to_string(network.Port())}},
      {"serial", 200'000, {"--port", "COM3", "--baud", "115200"}, {"PRINTSET_COM3=" + serial.SlavePath()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {PRINTSET_BINARY, "send-file", File(c.size), "--stall-timeout", "1",
                                      "--report",      "json"};
    // The channel words come last on the command line; each case's variable in env points that
    // channel at the local listener's port or at the pseudo-terminal's path.
    words.insert(words.end(), c.channel.begin(), c.channel.end());
    const ProcessRun run = RunProcess(words, c.env, temp_.Path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // With --stall-timeout 1 the message names 1 s, and the count names the whole file size as the
    // total.
    EXPECT_NE(run.err.find("took no byte for 1 s"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" of " + std::to_string(c.size) + " bytes sent"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("switch it off and on"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\"outcome\":\"stalled\""), std::string::npos) << run.out;
  }
}

TEST_F(StallProcess, ASignalEndsTheSendWithItsCountAndRecord) {
  for (const auto& [signal, code, word] :
       {std::tuple{SIGINT, 130, "interrupted"}, std::tuple{SIGTERM, 143, "terminated"}}) {
    SCOPED_TRACE(word);
    TcpListener printer(TcpListener::Options{.paused = true});
    // A stall limit of 0 is passed here, and the test expects the signal, not a stall, to end the
    // run.
    BackgroundProcess send({PRINTSET_BINARY, "send-file", File(3'000'000), "--ip", "127.0.0.1",
                            "--stall-timeout", "0", "--report", "json"},
                           {"PRINTSET_NET_PORT=" + std::to_string(printer.Port())}, temp_.Path());
    // Waiting for the accepted connection makes the signal arrive during the send; ASSERT leaves
    // the whole test, so a failure here also skips the remaining signal.
    ASSERT_TRUE(printer.WaitForAccepted(1, 30s));
    send.Signal(signal);
    const ProcessRun run = send.Wait();
    // 130 and 143 follow the shell rule of 128 plus the signal number, 2 for SIGINT and 15 for
    // SIGTERM.
    EXPECT_EQ(run.exitCode, code) << run.err;
    EXPECT_NE(run.err.find(std::string("printset: ") + word + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" of 3000000 bytes sent"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\"outcome\":\"cancelled\""), std::string::npos) << run.out;
  }
}
