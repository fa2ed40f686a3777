// The confined unpacking of archives (tar, gzip, xz, zip): whatever the entries name, nothing may
// appear outside the target folder and no link inside it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_input.h"
#include "shared/confined_archive/confined_archive.h"

namespace {

namespace fs = std::filesystem;

const fs::path& root() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "orvelxr_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(root(), ignored);
    });
    return fs::path(pattern);
  }();
  return path;
}

// Only the archive and the target folder may be in the root.
bool escaped(const fs::path& archive, const fs::path& target) {
  for (const auto& entry : fs::directory_iterator(root())) {
    if (entry.path() != archive && entry.path() != target) return true;
  }
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(target, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_symlink()) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto archive = root() / "input.archive";
  const auto target = root() / "target";
  std::error_code ignored;
  fs::remove_all(target, ignored);
  fs::create_directory(target, ignored);
  {
    std::FILE* out = std::fopen(archive.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  // Small limits keep each run short; the checks do not depend on them.
  confined_archive::Limits limits;
  limits.maxEntries = 64;
  limits.maxBytes = 1 << 20;
  (void)confined_archive::unpack(archive, target, limits);
  if (escaped(archive, target)) fuzz::fail_property();
  return 0;
}
