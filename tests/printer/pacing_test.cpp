// The pseudo-terminal endpoint with pacing takes bytes at the line's speed
// and holds a fast sender with XOFF, as a printer with a small buffer does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <string>
#include <thread>

#include "printer/endpoints.h"
#include "printer/virtual_printer.h"

using namespace printset::vprinter;

namespace {
std::string WholeLog(const VirtualPrinter& printer) {
  size_t next = 0;
  std::string log;
  for (const std::string& line : printer.LogFrom(0, &next)) log += line + "\n";
  return log;
}
}  // namespace

TEST(PtyPacing, AFastSenderIsHeldWithXoffAndEveryByteArrives) {
  VirtualPrinter printer;
  PtyEndpoint endpoint(printer, PtyOptions{.pace = true});
  const int fd = ::open(endpoint.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  cfmakeraw(&t);
  t.c_iflag |= IXON;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);

  // 12 000 bytes take a little over a second at 115 200 bps, ten bits a byte.
  const std::string text = std::string(11999, 'A') + "\n";
  const auto start = std::chrono::steady_clock::now();
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
  ASSERT_EQ(tcdrain(fd), 0);
  ::close(fd);
  ASSERT_TRUE(QTest::qWaitFor([&] { return endpoint.Jobs() == 1; }, 30000)) << WholeLog(printer);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const std::string log = WholeLog(printer);
  EXPECT_NE(log.find("line 115200 bps, XON/XOFF"), std::string::npos) << log;
  EXPECT_NE(log.find("== XOFF: "), std::string::npos) << log;
  EXPECT_NE(log.find("== XON\n"), std::string::npos) << log;
  EXPECT_NE(log.find("end of job, 12000 bytes"), std::string::npos) << log;
  // A lower bound only: a busy machine makes it longer, never shorter.
  EXPECT_GE(seconds, 12000 * 10 / 115200.0 * 0.8);
}
