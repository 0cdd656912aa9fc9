#pragma once
// Runs a program of the build as its own process, its output to files.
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
