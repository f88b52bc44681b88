#include "core/failure.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
std::atomic<FailureEnd> failureEnd{nullptr};
}  // namespace

StartupError::StartupError(std::string text, int status, Stream stream)
    : std::runtime_error(text), text_(std::move(text)), status_(status), stream_(stream) {}

void StartupError::print() const {
  std::FILE* out = stream_ == Stream::standardOutput ? stdout : stderr;
  std::fputs(text_.c_str(), out);
  std::fflush(out);
}

void setFailureEnd(FailureEnd end) { failureEnd.store(end); }

void endOnFailure(int status) {
  const FailureEnd end = failureEnd.load();
  if (end != nullptr) end(status);
  // A way out that came back, or none given: never carry on past a failure.
  std::abort();
}
