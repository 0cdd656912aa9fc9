#include "tests/support/own_hosts.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/process.h"

OwnHosts::OwnHosts(const std::filesystem::path& dir, const std::string& lines)
    : hosts_(dir / "hosts"), nsswitch_(dir / "nsswitch.conf") {
  std::istringstream in(lines);
  std::string first;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string address;
    if (!(words >> address)) continue;
    if (address.rfind("127.", 0) != 0)
      throw std::logic_error("a test's hosts file names loopback only: " + line);
    if (first.empty()) words >> first;
  }
  std::ofstream(hosts_) << lines;
  std::ofstream(nsswitch_) << "hosts: files\n";
  // The names as the program will see them, or why it cannot.
  const ProcessRun seen = RunProcess(Wrap({"/usr/bin/getent", "hosts", first}), {}, dir);
  if (seen.exitCode != 0 || first.empty())
    unavailable_ = "no hosts file of the test's own here (" +
                   (seen.err.empty() ? "exit status " + std::to_string(seen.exitCode) : seen.err) +
                   "); names are never looked up through DNS instead";
}

std::vector<std::string> OwnHosts::Wrap(const std::vector<std::string>& args) const {
  // As root a mount namespace alone; otherwise one inside a user namespace
  // of the test's own, where the bind mounts are allowed too.
  std::vector<std::string> words = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
  if (geteuid() != 0) words.insert(words.begin() + 1, {"--user", "--map-root-user"});
  words.insert(words.end(), {"/bin/sh", "-c",
                             "mount --bind \"$1\" /etc/hosts && mount --bind \"$2\" /etc/nsswitch.conf && "
                             "shift 2 && exec \"$@\"",
                             "sh", hosts_.string(), nsswitch_.string()});
  words.insert(words.end(), args.begin(), args.end());
  return words;
}
