/*
 * Tells what kind of thing stands at a path, and opens it for writing only if it is absent or a
 * regular file, checking by name before the open and by descriptor after it.
 */
#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string kindOf(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

}  // namespace

std::string notAFile(const std::string& path) {
  struct stat st;
  // Any lstat failure, not only a missing name, gives the empty answer; openFileToWrite then goes
  // on, and its open reports the cause.
  if (lstat(path.c_str(), &st) != 0) return "";
  return kindOf(st.st_mode);
}

int openFileToWrite(const std::string& path, std::string& why) {
  const std::string kind = notAFile(path);
  if (!kind.empty()) {
    why = "it is " + kind + ", not a file";
    return -1;
  }
  // No O_TRUNC: emptied only once known to be a regular file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) why = "it is a symbolic link, not a file";
    else if (error == ENXIO) why = "it is a FIFO, not a file";
    else why = std::strerror(error);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  // A FIFO that already has a reader opens without error, so only the descriptor's own mode can
  // tell it here.
  if (!S_ISREG(st.st_mode)) {
    why = "it is " + kindOf(st.st_mode) + ", not a file";
    ::close(fd);
    return -1;
  }
  // Emptying waits until the mode is known; O_NONBLOCK served the open alone, and the other status
  // flags stay.
  if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}
