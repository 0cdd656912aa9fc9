#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_descriptor.h"

namespace printset {

void CloseOrRaise(FileDescriptor& fd) {
  if (fd.Close() != 0 && errno != EINTR) throw InOutErrorFromErrno(errno);
}

ByteString ReadFileBytes(const std::string& name, size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; a regular file
  // reads the same either way.
  FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) throw InOutErrorFromErrno(errno);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw InOutErrorFromErrno(errno);
  // A pipe or a device can wait for ever or never end.
  if (!S_ISREG(st.st_mode)) throw ENotRegularFile(name);
  if (static_cast<uint64_t>(st.st_size) > maxBytes) throw EFileTooLarge();
  ByteString out;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<size_t>(n));
      // The file may grow while it is read.
      if (out.size() > maxBytes) throw EFileTooLarge();
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      throw InOutErrorFromErrno(errno);
    }
  }
  CloseOrRaise(fd);
  return out;
}

}  // namespace printset
