// The icon reading of installed applications: any file an entry names is decoded as an icon.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_input.h"
#include "shared/icon_cache/icon_cache.h"

namespace {

// One scratch file for the whole run, removed at exit.
const std::string& scratch_file() {
  static const std::string path = [] {
    std::string p = "/tmp/orvelxr_fuzz_icon_XXXXXX";
    const int fd = mkstemp(p.data());
    if (fd >= 0) close(fd);
    std::atexit([] { std::remove(scratch_file().c_str()); });
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = scratch_file();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  auto pixels = icon_cache::read_png(path);
  if (pixels && pixels->rgba.size() != std::size_t(pixels->width) * pixels->height * 4) {
    fuzz::fail_property();
  }
  return 0;
}
