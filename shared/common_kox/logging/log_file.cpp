#include "shared/common_kox/logging/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace common_kox::logging {
namespace {

// Errors of an open that say something other than a file of the log's own stands there: a link
// (O_NOFOLLOW), a FIFO without a reader (O_NONBLOCK), a folder, a hard link to another file.
bool not_a_file_error(int error) {
  return error == ELOOP || error == ENXIO || error == EISDIR || error == EMLINK;
}

bool set_aside(const std::filesystem::path& path) {
  auto kept = path;
  kept += ".bad";
  return ::rename(path.c_str(), kept.c_str()) == 0;
}

// The regular file at `path`, or -1 with errno set; a FIFO or device opens and is refused here,
// and so is a file with a second name, whose other name would be truncated and narrowed with it.
int open_regular(const std::filesystem::path& path, int flags) {
  const int fd =
      ::open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular || info.st_nlink > 1) {
    ::close(fd);
    errno = regular ? EMLINK : ENXIO;
    return -1;
  }
  return fd;
}

}  // namespace

bool make_log_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  return ::chmod(folder.c_str(), 0700) == 0;
}

int open_log_file(const std::filesystem::path& path, bool truncate) {
  int fd = open_regular(path, O_CREAT);
  if (fd < 0) {
    if (!not_a_file_error(errno) || !set_aside(path)) return -1;
    // Exclusive: if something else is put there meanwhile, it is not opened either.
    fd = open_regular(path, O_CREAT | O_EXCL);
    if (fd < 0) return -1;
  }
  // An older file may have been made with wider rights, or hold a previous run.
  if (::fchmod(fd, 0600) != 0 || (truncate && ::ftruncate(fd, 0) != 0) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace common_kox::logging
