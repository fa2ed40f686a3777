#include "shared/icon_cache/icon_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_files.h"

// The image codecs are compiled here, private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace icon_cache {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kMaxSide = 1024;
constexpr std::uintmax_t kMaxPngBytes = 16 << 20;
// Icon files come from entries any user can write: read them only up to this size.
constexpr std::uintmax_t kMaxIconFileBytes = 8 << 20;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::optional<std::string> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// Made with 0700 when missing; an existing one must be a real folder of ours, closed to others.
bool private_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The bytes are a PNG whose every chunk lies within them. The decoder sizes its buffer from the
// lengths the chunks claim, so a small file claiming a huge chunk would take gigabytes.
bool png_chunks_fit(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < sizeof kPngSignature ||
      !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
    return false;
  }
  std::size_t at = sizeof kPngSignature;
  while (bytes.size() - at >= 12) {
    const std::uint32_t length = std::uint32_t{bytes[at]} << 24 |
                                 std::uint32_t{bytes[at + 1]} << 16 |
                                 std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length > bytes.size() - at - 12) return false;
    if (std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "IEND")) return true;
    at += 12 + std::size_t{length};
  }
  return false;
}

bool has_png_signature(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return in.gcount() == sizeof head && std::memcmp(head, kPngSignature, sizeof head) == 0;
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Written under a temporary name in the same folder and renamed over the target, so a reader
// never sees half a file and two writers never mix theirs.
bool write_whole(const fs::path& target, const std::vector<unsigned char>& bytes) {
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// The whole file when it is a regular file of 1 to `limit` bytes; a FIFO or a device named as an
// icon is refused without waiting on it.
std::optional<std::vector<unsigned char>> read_bounded(const std::string& path,
                                                       std::uintmax_t limit) {
  const auto text = platform::read_regular_file(path, limit);
  if (!text || text->empty()) return std::nullopt;
  return std::vector<unsigned char>(text->begin(), text->end());
}

std::optional<Pixels> decode_bounded(const std::vector<unsigned char>& bytes) {
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                            &channels) == 0 ||
      width <= 0 || height <= 0 || width > static_cast<int>(kMaxSide) ||
      height > static_cast<int>(kMaxSide)) {
    return std::nullopt;
  }
  unsigned char* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                 &width, &height, &channels, 4);
  if (decoded == nullptr) return std::nullopt;
  Pixels pixels{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  pixels.rgba.assign(decoded, decoded + std::size_t(width) * height * 4);
  stbi_image_free(decoded);
  return pixels;
}

}  // namespace

std::optional<std::string> icon_cache_dir(std::string_view name) {
  fs::path base;
  if (auto cache = env_path("XDG_CACHE_HOME")) {
    base = *cache;
  } else if (auto home = env_path("HOME")) {
    base = fs::path(*home) / ".cache";
  } else {
    return std::nullopt;
  }
  std::error_code error;
  fs::create_directories(base, error);
  if (!fs::is_directory(base, error)) return std::nullopt;
  const fs::path ours = base / "orvel_xr";
  const fs::path folder = ours / name;
  if (!private_folder(ours) || !private_folder(folder)) return std::nullopt;
  return folder.string();
}

std::uint64_t siphash13(std::string_view bytes) {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;
  auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  auto round = [&] {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  };
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t length = bytes.size();
  const std::size_t whole = length - length % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    for (int j = 0; j < 8; ++j) m |= std::uint64_t{data[i + j]} << (8 * j);
    v3 ^= m;
    round();
    v0 ^= m;
  }
  std::uint64_t last = std::uint64_t{length} << 56;
  for (std::size_t j = 0; j < length % 8; ++j) last |= std::uint64_t{data[whole + j]} << (8 * j);
  v3 ^= last;
  round();
  v0 ^= last;
  v2 ^= 0xff;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::string icon_file_name(std::string_view source) {
  return fmt::format("{:016x}.png", siphash13(source));
}

std::optional<std::string> cached_icon(std::string_view source, const std::string& folder,
                                       const std::string& reference) {
  const fs::path path = fs::path(folder) / icon_file_name(source);
  std::error_code error;
  if (!fs::is_regular_file(path, error) || !has_png_signature(path.string())) return std::nullopt;
  const auto cached_time = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  const auto source_time = fs::last_write_time(reference, error);
  if (!error && source_time > cached_time) return std::nullopt;  // the program was updated
  return path.string();
}

std::optional<std::string> store_icon(std::string_view source, const std::string& folder,
                                      std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& rgba) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      rgba.size() != std::size_t{width} * height * 4) {
    return std::nullopt;
  }
  std::vector<unsigned char> png;
  const int written =
      stbi_write_png_to_func(append_bytes, &png, static_cast<int>(width), static_cast<int>(height),
                             4, rgba.data(), static_cast<int>(width * 4));
  if (written == 0 || png.empty()) return std::nullopt;
  const fs::path path = fs::path(folder) / icon_file_name(source);
  if (!write_whole(path, png)) return std::nullopt;
  return path.string();
}

std::optional<Pixels> read_png(const std::string& path) {
  const auto bytes = read_bounded(path, kMaxPngBytes);
  if (!bytes || !png_chunks_fit(*bytes)) return std::nullopt;
  return decode_bounded(*bytes);
}

std::optional<Pixels> read_icon_file(const std::string& path, std::stop_token stop) {
  if (!path.ends_with(".svg")) return read_png(path);
  const auto bytes = read_bounded(path, kMaxIconFileBytes);
  if (!bytes) return std::nullopt;
  return rasterize_svg(*bytes, kSvgIconSide, stop);
}

std::optional<Pixels> load_icon_rgba(const std::string& path) {
  const auto bytes = read_bounded(path, kMaxIconFileBytes);
  if (!bytes) return std::nullopt;
  return decode_icon(*bytes);
}

std::optional<Pixels> decode_icon(std::span<const unsigned char> bytes) {
  if (bytes.empty() || bytes.size() > kMaxIconFileBytes) return std::nullopt;
  const std::vector<unsigned char> copy(bytes.begin(), bytes.end());
  const bool png = copy.size() >= sizeof kPngSignature &&
                   std::equal(std::begin(kPngSignature), std::end(kPngSignature), copy.begin());
  if (png && !png_chunks_fit(copy)) return std::nullopt;
  return decode_bounded(copy);
}

}  // namespace icon_cache
