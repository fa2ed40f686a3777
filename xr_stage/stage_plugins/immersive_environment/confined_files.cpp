#include "xr_stage/stage_plugins/immersive_environment/confined_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

namespace xr_stage::stage_plugins::immersive_environment {
namespace {

using Kind = LoadError::Kind;

bool lies_inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (p == path.end() || *f != *p) return false;
  }
  return p != path.end();
}

}  // namespace

ConfinedFiles::ConfinedFiles(std::filesystem::path folder, const LoadLimits& limits)
    : limits_(limits) {
  std::error_code ec;
  folder_ = std::filesystem::canonical(folder, ec);
  if (ec) folder_.clear();  // nothing resolves inside a folder that does not exist
}

LoadResult<std::filesystem::path> ConfinedFiles::resolve(const std::filesystem::path& path) const {
  std::error_code ec;
  const auto real = std::filesystem::canonical(path, ec);
  if (ec) {
    return tl::unexpected(
        load_error(Kind::Unreadable, fmt::format("{} cannot be found", path.string())));
  }
  if (folder_.empty() || !lies_inside(folder_, real)) {
    return tl::unexpected(load_error(
        Kind::OutsideFolder, fmt::format("{} lies outside the asset's folder", path.string())));
  }
  return real;
}

LoadResult<std::vector<std::uint8_t>> ConfinedFiles::read(const std::filesystem::path& path) {
  auto real = resolve(path);
  if (!real) return tl::unexpected(real.error());
  const int fd = ::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return tl::unexpected(
        load_error(Kind::Unreadable, fmt::format("cannot open {}", path.string())));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return tl::unexpected(
        load_error(Kind::Unreadable, fmt::format("{} is not a regular file", path.string())));
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limits_.max_file_bytes || bytes_read_ + size > limits_.max_scene_bytes) {
    ::close(fd);
    return tl::unexpected(load_error(
        Kind::TooLarge, fmt::format("{} is larger than an asset file may be", path.string())));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done != bytes.size()) {
    return tl::unexpected(
        load_error(Kind::Unreadable, fmt::format("{} could not be read whole", path.string())));
  }
  bytes_read_ += size;
  return bytes;
}

}  // namespace xr_stage::stage_plugins::immersive_environment
