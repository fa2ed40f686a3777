#include "shared/persistent_store/storage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/regular_files.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/persistent_store/log.h"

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

// The process id in NAME when it is PREFIX + PID + "-" + COUNT, the name of a write's temporary
// file; else nothing.
std::optional<pid_t> temporary_owner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return std::nullopt;
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const auto pid_text = name.substr(0, dash);
  if (!digits(pid_text) || !digits(name.substr(dash + 1))) return std::nullopt;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (ec != std::errc() || end != pid_text.data() + pid_text.size() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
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
  // Non-blocking, so that a FIFO never waits for a writer; a link is followed: only what it
  // leads to must be a regular file.
  auto bytes = platform::read_regular_file(path, kMaxFileBytes);
  if (bytes) return std::move(*bytes);
  if (bytes.error().code != 0) return tl::unexpected(filesystem_error(bytes.error().code));
  return tl::unexpected(StoreError{StoreError::Kind::Unreadable, bytes.error().text});
}

tl::expected<void, StoreError> Storage::write_bytes(std::string_view text) const {
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const auto temp = folder / fmt::format(".{}.tmp-{}-{}", path.filename().string(), ::getpid(),
                                         temp_counter.fetch_add(1));
  // Keep the permissions of the file being replaced; a new file, or one in a link's place, is
  // the user's alone.
  mode_t mode = 0600;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;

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

void Storage::remove_stale_temporaries() const {
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const std::string prefix = fmt::format(".{}.tmp-", path.filename().string());
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    const auto pid = temporary_owner(name, prefix);
    if (!pid || *pid == ::getpid()) continue;
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    std::error_code kind_error;
    if (!entry.is_regular_file(kind_error) || entry.is_symlink(kind_error)) continue;
    if (::unlink(entry.path().c_str()) == 0) {
      storage_log()->info("removed {} left by an interrupted save", entry.path().string());
    }
  }
}

FolderLock::FolderLock(const std::filesystem::path& file, bool exclusive) {
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;  // no folder yet: nobody else can be using the file
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd_, operation) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
      storage_log()->warn("could not lock {}; going on without the lock", folder.string());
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
