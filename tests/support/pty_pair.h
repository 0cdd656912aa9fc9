#pragma once
// A pseudo-terminal pair standing in for a serial printer: the code under
// test opens SlavePath() as its port, the test plays the printer on Master().
#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class PtyPair {
 public:
  // Raises std::runtime_error when no pseudo-terminal can be had.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int Master() const { return master_; }
  // The pair keeps a slave descriptor of its own, so the line stays up
  // while the code under test opens and closes it; -1 after CloseSlave().
  int Slave() const { return slave_; }
  const std::string& SlavePath() const { return slavePath_; }
  void CloseSlave();

  // What reaches the master until `count` bytes have come or `within` has
  // passed, whichever is first.
  std::string Read(std::chrono::milliseconds within, size_t count = std::string::npos) const;
  // Plays the printer: bytes sent towards the port (XON/XOFF, replies).
  void Write(std::string_view bytes) const;
  // The printer holds the line: XOFF, and back once output from the slave
  // side has stopped (the line discipline takes it on a kernel worker).
  // The slave's settings must have IXON (the port sets it, and it is the
  // default), or the line discipline ignores the XOFF.
  void HoldWithXoff() const;
  // XON: output goes on.
  void Release() const;

  // The slave's settings read from the master side (Linux answers with the
  // slave's termios there), so no slave descriptor is needed.
  termios SlaveSettings() const;
  // The same through tcgetattr on the pair's own slave descriptor.
  termios SlaveSettingsDirect() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// A printer that takes the bytes of a pty at a line's pace: a thread reads
// the master side at about bytesPerSecond (0: as fast as it can).
class PacedReader {
 public:
  PacedReader(const PtyPair& pty, size_t bytesPerSecond);
  ~PacedReader();
  PacedReader(const PacedReader&) = delete;
  PacedReader& operator=(const PacedReader&) = delete;

  void SetRate(size_t bytesPerSecond);
  // What has arrived once `count` bytes have or `within` has passed.
  std::string WaitFor(size_t count, std::chrono::milliseconds within) const;

 private:
  void Run();

  const PtyPair& pty_;
  std::atomic<size_t> rate_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string received_;
  std::thread thread_;
};
