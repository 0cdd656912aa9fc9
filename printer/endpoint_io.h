#pragma once
// What the endpoints share (endpoints.cpp): writing answers, waiting while
// the printer's buffer is full, and the pipe that wakes a reading thread
// to stop.
#include <string>
#include <string_view>

#include "printer/virtual_printer.h"

namespace printset::vprinter {

// Raises std::runtime_error with what failed and errno's words.
[[noreturn]] void Fail(const std::string& what);
// Writes every byte, waiting a while for a reader; what nobody reads is lost.
void WriteAll(int fd, std::string_view bytes);
// Automatic status back: written at once or lost, as on a line nobody
// reads; the printer's lock is held meanwhile.
void SendNow(int fd, std::string_view bytes);
// While the printer holds more than it may, read nothing: the sender
// waits. True when the endpoint is to stop.
bool WaitWhileFull(const VirtualPrinter& printer, int stop);
// A pipe that wakes a thread polling its read end.
void MakePipe(int fds[2]);
void Wake(const int fds[2]);
// True when the pipe `stop` wakes within `ms` milliseconds.
bool StopWithin(int stop, int ms);
// The printer's reply delay, before an answer is written.
void ReplyAfterDelay(const VirtualPrinter& printer);

}  // namespace printset::vprinter
