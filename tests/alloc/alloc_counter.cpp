// Linked into arborvance_alloc_check, the piece built once more: counts
// every heap allocation and release made on the audio thread while
// audioCallback runs, and reports the counts on standard error once a
// second (the quit key ends the process without running exit handlers, so
// the counts are never saved for the end).
//
// Every form of operator new and delete is replaced, and so is the C
// allocator (its calls go on to glibc's own entry points), so allocations
// from the sound library count too. audioCallback is reached through the
// linker's --wrap: the program's reference to it lands in the wrapper below.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<unsigned long> g_allocations{0};
std::atomic<unsigned long> g_releases{0};
std::atomic<unsigned long> g_callbacks{0};
std::atomic<unsigned long> g_frames{0};

// Constant-initialised, so reading it from inside the allocator needs no
// allocation of its own.
thread_local bool t_inAudioCallback = false;

void noteAllocation() {
  if (t_inAudioCallback) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
void noteRelease(void* p) {
  if (p != nullptr && t_inAudioCallback) g_releases.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
  noteAllocation();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  noteAllocation();
  return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void* orThrow(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void release(void* p) {
  noteRelease(p);
  __libc_free(p);
}

void report() {
  char line[160];
  const int n = std::snprintf(line, sizeof line,
                              "audio-thread allocations: %lu releases: %lu callbacks: %lu frames: %lu\n",
                              g_allocations.load(), g_releases.load(), g_callbacks.load(),
                              g_frames.load());
  if (n > 0 && write(2, line, static_cast<std::size_t>(n)) < 0) {
    // Nothing to do: standard error is gone.
  }
}

// Proves that the counting works before the program starts: one counted
// allocation of each kind, made as if on the audio thread.
bool countsItsOwnAllocations() {
  void* (*volatile cMalloc)(std::size_t) = &::malloc;
  void (*volatile cFree)(void*) = &::free;
  t_inAudioCallback = true;
  void* a = ::operator new(16);
  ::operator delete(a);
  void* b = cMalloc(16);
  cFree(b);
  t_inAudioCallback = false;
  const bool counted = g_allocations.exchange(0) == 2 && g_releases.exchange(0) == 2;
  return counted;
}

struct Reporter {
  Reporter() {
    const char* verdict = countsItsOwnAllocations() ? "alloc counter: counting\n"
                                                    : "alloc counter: NOT counting\n";
    if (write(2, verdict, std::strlen(verdict)) < 0) {
    }
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        report();
      }
    }).detach();
  }
};
Reporter reporter;

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  noteAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  noteAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  noteAllocation();
  return __libc_realloc(p, size);
}
void free(void* p) noexcept { release(p); }
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  noteAllocation();
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}

// The wrapped stream callback: audioCallback(void*, void*, unsigned int,
// double, unsigned int, void*) by its mangled name.
int __real__Z13audioCallbackPvS_jdjS_(void*, void*, unsigned int, double, unsigned int, void*);

int __wrap__Z13audioCallbackPvS_jdjS_(void* output, void* input, unsigned int frames,
                                       double streamTime, unsigned int status, void* userData) {
  g_callbacks.fetch_add(1, std::memory_order_relaxed);
  g_frames.fetch_add(frames, std::memory_order_relaxed);
  t_inAudioCallback = true;
  const int result = __real__Z13audioCallbackPvS_jdjS_(output, input, frames, streamTime, status, userData);
  t_inAudioCallback = false;
  return result;
}

}  // extern "C"

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateAligned(size, a);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
