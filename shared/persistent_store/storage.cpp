#include "shared/persistent_store/storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "shared/common_kox/logging/logging.h"

namespace persistent_store {
namespace {

StoreError filesystem_error(int error) {
  return {StoreError::Kind::Filesystem, std::error_code(error, std::generic_category()).message()};
}

StoreError filesystem_error(const std::error_code& error) {
  return {StoreError::Kind::Filesystem, error.message()};
}

// Lets a crashed write's temporary file be told apart from another write's in the same process.
std::atomic<unsigned> temp_counter{0};

bool write_all(int fd, std::string_view text, int& error) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string Storage::text() const { return path.string(); }

bool Storage::occupied() const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

tl::expected<void, StoreError> Storage::initialize() const {
  const auto parent = path.parent_path();
  if (parent.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return tl::unexpected(filesystem_error(error));
  return {};
}

tl::expected<std::string, StoreError> Storage::read_bytes() const {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(filesystem_error(errno));
  std::string bytes;
  char buf[16384];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return tl::unexpected(filesystem_error(error));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

tl::expected<void, StoreError> Storage::write_bytes(std::string_view text) const {
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const auto temp = folder / fmt::format(".{}.tmp-{}-{}", path.filename().string(), ::getpid(),
                                         temp_counter.fetch_add(1));
  // Keep the permissions of the file being replaced; a new file is the user's alone.
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return tl::unexpected(filesystem_error(errno));
  int error = 0;
  bool ok = write_all(fd, text, error);
  if (ok && ::fsync(fd) != 0) ok = false, error = errno;
  if (::close(fd) != 0 && ok) ok = false, error = errno;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, error = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return tl::unexpected(filesystem_error(error));
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

FolderLock::FolderLock(const std::filesystem::path& file, bool exclusive) {
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;  // no folder yet: nobody else can be using the file
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd_, operation) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
      common_kox::logging::logger("persistent_store::storage")
          ->warn("could not lock {}; going on without the lock", folder.string());
      ::close(fd_);
      fd_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace persistent_store
