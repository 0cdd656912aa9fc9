// The subnets a scan is given, as a person types them and as the addresses
// they hold, and what a scan does when this machine runs short. Nothing
// here connects anywhere.
#include "link/discover.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/tcp_listener.h"

using namespace printset;

TEST(SubnetList, SplitsOnSpacesAndCommasAlike) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {" ,\t, ", {}},
      {"127.0.0.0/24", {"127.0.0.0/24"}},
      {"127.0.0.0/24 127.0.1.0/24", {"127.0.0.0/24", "127.0.1.0/24"}},
      {"127.0.0.0/24,127.0.1.0/24", {"127.0.0.0/24", "127.0.1.0/24"}},
      {" 127.0.0.0/24 ,, 127.0.1.0/24,\n127.0.2.0/30 ", {"127.0.0.0/24", "127.0.1.0/24", "127.0.2.0/30"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SubnetWords(c.text), c.words) << c.text;
}

TEST(SubnetList, HoldsTheAddressesOfEverySubnetInOrderAndCountsTheirSize) {
  std::string error;
  const auto targets = SubnetsAddresses({"127.0.1.0/30", "127.0.0.5/32", "127.0.0.0/31"}, error);
  ASSERT_TRUE(targets) << error;
  std::vector<std::string> shown;
  for (uint32_t a : targets->addresses) shown.push_back(AddressText(a));
  // A /30 loses its network and broadcast addresses; a /31 and a /32 have none.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"127.0.1.1", "127.0.1.2", "127.0.0.5", "127.0.0.0", "127.0.0.1"}));
  EXPECT_EQ(targets->size, 4u + 1u + 2u);

  // The size is what the subnets span, so a /20 is the largest that passes.
  EXPECT_EQ(SubnetsAddresses({"127.0.0.0/20"}, error)->size, kLargeScan);
  EXPECT_GT(SubnetsAddresses({"127.0.0.0/20", "127.1.0.0/32"}, error)->size, kLargeScan);

  EXPECT_FALSE(SubnetsAddresses({"127.0.0.0/24", "127.0.0/24", "nonsense"}, error));
  EXPECT_EQ(error, "'127.0.0/24' is not a subnet (A.B.C.D/N, N from 0 to 32)");
}

TEST(SubnetList, OverlappingSubnetsNameEachAddressOnceAndAreCountedBeforeListed) {
  std::string error;
  const auto targets =
      SubnetsAddresses({"127.0.5.0/29", "127.0.5.4/30", "127.0.5.0/29", "127.0.5.9/32"}, error);
  ASSERT_TRUE(targets) << error;
  std::vector<std::string> shown;
  for (uint32_t a : targets->addresses) shown.push_back(AddressText(a));
  EXPECT_EQ(shown, (std::vector<std::string>{"127.0.5.1", "127.0.5.2", "127.0.5.3", "127.0.5.4", "127.0.5.5",
                                             "127.0.5.6", "127.0.5.9"}));
  // A /8 is counted without a list of sixteen million addresses.
  EXPECT_EQ(SubnetsSize({"10.0.0.0/8", "127.0.0.1/32"}, error), (uint64_t{1} << 24) + 1);
  EXPECT_FALSE(SubnetsSize({"10.0.0.0/8", "10.0.0/8"}, error));
  EXPECT_EQ(error, "'10.0.0/8' is not a subnet (A.B.C.D/N, N from 0 to 32)");
}

// Out of descriptors, a scan must not read every address as a closed port:
// it stops and says why. Run in a child, whose limit can be spent.
TEST(Scan, ALocalShortageEndsTheScanWithItsReason) {
  // A port of the test's own, in case a socket were left to connect with.
  const int port = TcpListener::RefusedPort();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit few{32, 32};
    setrlimit(RLIMIT_NOFILE, &few);
    while (dup(0) >= 0) {
    }
    Transfer cancel;
    ScanOptions options;
    options.tcpPort = port;  // nothing is reached: socket() fails before any connect
    // On this thread alone: a sanitizer's thread start wants descriptors too.
    options.parallel = 1;
    const ScanResult scan = ScanForPrinters({0x7F000001, 0x7F000001}, options, cancel);
    const bool told = scan.localError.find("Too many open files") != std::string::npos;
    _exit(told && scan.found.empty() && !scan.Complete(2) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the scan passed a shortage for closed ports";
}

// --parallel asks for descriptors: the soft limit rises to meet it as far
// as the hard limit allows, and past that fewer run at once, with a note.
TEST(Scan, ParallelFitsTheDescriptorLimit) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{200, 500};
    setrlimit(RLIMIT_NOFILE, &limit);
    std::string note;
    const bool raised = FitParallel(300, note) == 300 && note.empty();
    getrlimit(RLIMIT_NOFILE, &limit);
    const bool capped = FitParallel(1024, note) == 500 - 64 && note.find("ulimit -n") != std::string::npos;
    _exit(raised && limit.rlim_cur >= 364 && capped ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
