#pragma once
// Runs a program of the build as its own process, its output to files.
#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

struct ProcessRun {
  int exitCode = -1;
  std::string out, err;
};

// args[0] is the program's path. The child's environment: `env` (NAME=VALUE)
// first, then every variable of this process that does not begin with
// PRINTSET_, so that no port leads anywhere the test did not choose.
// Standard error goes to errDevice when one is named (a terminal).
ProcessRun RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::filesystem::path& dir, const std::string& errDevice = "");

// The same, started in the background: the test can signal it, and Wait()
// collects its exit status and output. Killed if never waited for.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::filesystem::path& dir, const std::string& errDevice = "");
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  void Signal(int signal) const { ::kill(pid_, signal); }
  ProcessRun Wait();

 private:
  std::filesystem::path outPath_, errPath_;
  pid_t pid_ = -1;
};
