// The subnets a scan is given, as a person types them and as the addresses
// they hold. Nothing here connects anywhere.
#include "link/discover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
