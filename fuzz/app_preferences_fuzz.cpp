// The UI's preferences file as it is found on disk: any bytes are read, every key is looked up
// as each kind, and a change saved over it must read back with every key the store had.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/preferences.h"
#include "fuzz/fuzz_input.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvelxr_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = folder() / "ui_preferences.json";
  std::error_code ignored;
  std::filesystem::remove(file.string() + ".bad", ignored);
  {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  app::core::Preferences store(file);
  for (const auto& key : store.keys()) {
    (void)store.get_bool(key);
    (void)store.get_int(key);
    (void)store.get_double(key);
    (void)store.get_text(key);
    (void)store.get_text_list(key);
  }
  if (!store.set_text(QStringLiteral("fuzz.written"), QStringLiteral("v"))) return 0;
  app::core::Preferences again(file);
  if (again.keys() != store.keys()) fuzz::fail_property();
  return 0;
}
