// The icon reading of installed applications: any file an entry names is decoded as an icon. An
// input that starts like XML is an SVG icon, drawn within its deadline; any other a PNG file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "shared/icon_cache/icon_cache.h"

namespace {

// One scratch file of each name for the whole run, removed at exit.
std::string scratch_file(const char* suffix) {
  std::string path = std::string("/tmp/orvelxr_fuzz_icon_XXXXXX") + suffix;
  const int fd = mkstemps(path.data(), static_cast<int>(std::char_traits<char>::length(suffix)));
  if (fd < 0) std::abort();
  close(fd);
  return path;
}

const std::string& png_file() {
  static const std::string path = scratch_file(".png");
  return path;
}

const std::string& svg_file() {
  static const std::string path = scratch_file(".svg");
  return path;
}

void remove_scratch_files() {
  std::remove(png_file().c_str());
  std::remove(svg_file().c_str());
}

bool looks_like_xml(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r') continue;
    return data[i] == '<';
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool cleaned = [] { return std::atexit(remove_scratch_files) == 0; }();
  (void)cleaned;
  const bool svg = looks_like_xml(data, size);
  const auto& path = svg ? svg_file() : png_file();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  auto pixels = icon_cache::read_icon_file(path);
  if (!pixels) return 0;
  if (pixels->rgba.size() != std::size_t(pixels->width) * pixels->height * 4) {
    fuzz::fail_property();
  }
  if (svg && (pixels->width != icon_cache::kSvgIconSide || pixels->height != pixels->width)) {
    fuzz::fail_property();
  }
  return 0;
}
