#pragma once
// Memory taken during a call: every allocation of the process is counted,
// the toolkit's and the image libraries' included, through the malloc
// family replaced here (which is why these programs are not built under
// the sanitizers, whose allocator this would bypass). Include it in one
// source file of a benchmark program.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

// glibc's own allocator under the counting one.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace peak_memory {
inline std::atomic<int64_t> g_inUse{0};
inline std::atomic<int64_t> g_peak{0};

inline void Taken(void* p) {
  if (!p) return;
  const int64_t now = g_inUse += static_cast<int64_t>(malloc_usable_size(p));
  for (int64_t peak = g_peak; now > peak && !g_peak.compare_exchange_weak(peak, now);) {
  }
}
inline void Given(void* p) {
  if (p) g_inUse -= static_cast<int64_t>(malloc_usable_size(p));
}
}  // namespace peak_memory

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  peak_memory::Taken(p);
  return p;
}
void* calloc(size_t count, size_t n) {
  void* p = __libc_calloc(count, n);
  peak_memory::Taken(p);
  return p;
}
void* realloc(void* old, size_t n) {
  peak_memory::Given(old);
  void* p = __libc_realloc(old, n);
  // A failed realloc keeps the old block.
  peak_memory::Taken(p ? p : (n ? old : nullptr));
  return p;
}
void free(void* p) {
  peak_memory::Given(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  peak_memory::Taken(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t n) { return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n); }
}

// The peak of memory in use during a call, above what was in use before it.
class PeakGrowth {
 public:
  PeakGrowth() : before_(peak_memory::g_inUse) { peak_memory::g_peak = before_; }
  int64_t Bytes() const { return peak_memory::g_peak - before_; }

 private:
  int64_t before_;
};
