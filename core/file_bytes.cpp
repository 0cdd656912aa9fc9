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

RegularFile::RegularFile(const std::string& name)
    // O_NONBLOCK: opening a FIFO must not wait for a writer; a regular file
    // reads the same either way.
    : fd_(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
  if (!fd_) throw InOutErrorFromErrno(errno);
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) throw InOutErrorFromErrno(errno);
  // A pipe or a device can wait for ever or never end.
  if (!S_ISREG(st.st_mode)) throw ENotRegularFile(name);
  size_ = static_cast<uint64_t>(st.st_size);
}

size_t RegularFile::ReadAt(uint64_t offset, char* into, size_t n) const {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_.Get(), into + done, n - done, static_cast<off_t>(offset + done));
    if (got > 0)
      done += static_cast<size_t>(got);
    else if (got == 0)
      break;
    else if (errno != EINTR)
      throw InOutErrorFromErrno(errno);
  }
  return done;
}

ByteString ReadFileBytes(const std::string& name, size_t maxBytes) {
  RegularFile file(name);
  if (file.Size() > maxBytes) throw EFileTooLarge();
  ByteString out;
  char chunk[65536];
  for (;;) {
    const size_t n = file.ReadAt(out.size(), chunk, sizeof chunk);
    out.append(chunk, n);
    // The file may grow while it is read.
    if (out.size() > maxBytes) throw EFileTooLarge();
    if (n < sizeof chunk) break;
  }
  file.Close();
  return out;
}

ByteString ReadStandardInput(size_t maxBytes) {
  ByteString out;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutErrorFromErrno(errno);
    if (n == 0) return out;
    out.append(chunk, static_cast<size_t>(n));
    if (out.size() > maxBytes) throw EFileTooLarge();
  }
}

}  // namespace printset
