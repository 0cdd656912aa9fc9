/*
 * Spawns a test's child with posix_spawn: stdin reads /dev/null, and stdout and, unless errDevice
 * is named, stderr go to truncated files in dir. The environment is env followed by the parent's
 * variables minus PRINTSET_ ones. Wait reaps the child and reads both files back, the destructor
 * kills and reaps a child never waited for, and RunProcess spawns and waits at once.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/files.h"

extern char** environ;

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& args,
                                     const std::vector<std::string>& env, const std::filesystem::path& dir,
                                     const std::string& errDevice)
    : outPath_(dir / "process-out.txt"), errPath_(dir / "process-err.txt") {
  std::vector<std::string> vars = env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PRINTSET_", 0) != 0) vars.push_back(*e);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  // These copies give argv and envp writable char* pointers that stay valid through posix_spawn.
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (auto& a : words) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errDevice.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  else
    posix_spawn_file_actions_addopen(&actions, 2, errDevice.c_str(), O_WRONLY | O_NOCTTY, 0);
  // A failed spawn leaves pid_ at -1, so Wait returns exitCode -1 with empty output and the
  // destructor kills nothing.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

ProcessRun BackgroundProcess::Wait() {
  ProcessRun run;
  if (pid_ <= 0) return run;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // A child ended by a signal reports -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(outPath_);
  run.err = ReadFile(errPath_);
  return run;
}

ProcessRun RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::filesystem::path& dir, const std::string& errDevice) {
  return BackgroundProcess(args, env, dir, errDevice).Wait();
}
