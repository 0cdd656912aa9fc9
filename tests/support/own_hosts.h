#pragma once
// Host names from a hosts file of the test's own. A program run through
// Wrap() sees that file as /etc/hosts and looks names up in it alone (an
// nsswitch.conf of "hosts: files" beside it), in a mount namespace of its
// own: no name a test uses ever reaches a DNS server, and the machine's
// files stay as they are.
#include <filesystem>
#include <string>
#include <vector>

class OwnHosts {
 public:
  // `lines`: "127.0.0.51 till-a.test" and the like; every address is a
  // loopback one (127.0.0.0/8), or the constructor raises.
  OwnHosts(const std::filesystem::path& dir, const std::string& lines);

  // The command that runs `args` (args[0] a full path) with these names.
  std::vector<std::string> Wrap(const std::vector<std::string>& args) const;

  // Why a program cannot see these names here (no mount namespace for this
  // user, say), for the test to skip with; empty when it can.
  const std::string& Unavailable() const { return unavailable_; }

 private:
  std::filesystem::path hosts_, nsswitch_;
  std::string unavailable_;
};
