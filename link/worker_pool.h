#pragma once
// Link work many at a time: a fleet's printers, a scan's addresses. The
// jobs take their turns on up to `parallel` threads, the caller's among
// them, and the call returns when every job has ended. A job that should
// end with a cancel gives its transfer a Transfer::Follow of the caller's,
// so one cancel reaches every job in flight at once.
#include <cstddef>
#include <functional>

namespace printset {

// job(i) for every i < count, in order of i as threads come free.
void RunPool(size_t count, int parallel, const std::function<void(size_t)>& job);

}  // namespace printset
