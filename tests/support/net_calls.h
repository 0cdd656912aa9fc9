#pragma once
// A network library that only records its calls: no address given to it is
// ever reached.
#include <string>
#include <vector>

#include "link/vovarid.h"

namespace printset {

class NetCalls : public NetLibrary {
 public:
  NetCalls() : calls(own_) {}
  // Records into a list the test keeps, for a library it hands over.
  explicit NetCalls(std::vector<std::string>& into) : calls(into) {}

  unsigned char TZNetOpen(const char* address, int connect, int send, Transfer*) override {
    calls.push_back(std::string("open ") + address + " " + std::to_string(connect) + " " +
                    std::to_string(send));
    return openResult;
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

 private:
  std::vector<std::string> own_;

 public:
  std::vector<std::string>& calls;
  unsigned char openResult = 0;
};

}  // namespace printset
