#include "glasses/glasses_drivers/viture/viture_sdk_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "glasses/glasses_drivers/viture/log.h"

namespace glasses_drivers::viture {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, kSdkFunctionCount> kNames = {
#define ORVELXR_VITURE_NAME(name) #name,
    ORVELXR_VITURE_SDK_FUNCTIONS(ORVELXR_VITURE_NAME)
#undef ORVELXR_VITURE_NAME
};

constexpr std::string_view kNotFound = "Viture SDK library not found";
constexpr std::array<std::string_view, 3> kPrefixes = {"libglasses", "glasses", "viture_glasses"};

DriverError not_found() { return driver_error::Other{std::string(kNotFound)}; }

bool writable_by_others(const struct stat& info) {
  return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The Linux counterpart of a DLL: a shared object, "name.so" or "name.so.1".
bool is_sdk_name(const std::string& name) {
  const bool shared_object = name.ends_with(".so") || name.find(".so.") != std::string::npos;
  return shared_object && std::any_of(kPrefixes.begin(), kPrefixes.end(),
                                      [&](std::string_view p) { return name.starts_with(p); });
}

// The first trusted SDK library in `folder`, by name.
std::optional<std::string> search_folder(const fs::path& folder) {
  official_log()->info("Checking directory: \"{}\"", folder.string());
  std::error_code error;
  std::vector<std::string> names;
  // Stepped by hand: a read error part-way ends the listing instead of throwing.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (!is_sdk_name(name)) continue;
    auto trusted = trusted_file((folder / name).string());
    if (trusted) {
      official_log()->info("Found Viture SDK library at {}", *trusted);
      return *trusted;
    }
    official_log()->warn("Ignoring Viture SDK library candidate: {}", trusted.error().text);
  }
  return std::nullopt;
}

}  // namespace

platform::Result<VitureSdkLibrary> VitureSdkLibrary::open(const std::string& path) {
  // Local symbols: the SDK's names never stand in for anybody else's.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    return platform::fail(platform::ErrorKind::Failed, error ? error : "cannot load library");
  }
  return VitureSdkLibrary(handle);
}

VitureSdkLibrary::VitureSdkLibrary(void* handle) : handle_(handle) {
  for (std::size_t i = 0; i < kSdkFunctionCount; ++i) {
    const std::string name(kNames[i]);
    entries_[i] = ::dlsym(handle_, name.c_str());
  }
}

VitureSdkLibrary::VitureSdkLibrary(VitureSdkLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      entries_(other.entries_),
      unload_(other.unload_) {
  other.entries_.fill(nullptr);
}

VitureSdkLibrary::~VitureSdkLibrary() {
  if (!handle_) return;
  if (unload_) {
    ::dlclose(handle_);
  } else {
    official_log()->debug("Viture SDK library stays loaded: its threads may still run");
  }
}

std::string_view VitureSdkLibrary::name(SdkFn fn) { return kNames[static_cast<std::size_t>(fn)]; }

platform::Result<std::string> trusted_file(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    return platform::fail(platform::ErrorKind::Refused, "'" + path + "' is not an absolute path");
  }
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  if (error) {
    return platform::fail(platform::errno_kind(error.value()), "'" + path + "': " + error.message(),
                          error.value());
  }
  struct stat file {};
  struct stat folder {};
  if (::stat(canonical.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
    return platform::fail(platform::ErrorKind::Refused,
                          "'" + canonical.string() + "' is not a regular file");
  }
  if (::stat(canonical.parent_path().c_str(), &folder) != 0) {
    return platform::fail(platform::ErrorKind::Failed,
                          "'" + canonical.parent_path().string() + "' cannot be inspected");
  }
  if (writable_by_others(file)) {
    return platform::fail(platform::ErrorKind::Refused,
                          "'" + canonical.string() + "' is writable by other users");
  }
  if (writable_by_others(folder)) {
    return platform::fail(platform::ErrorKind::Refused,
                          "the folder of '" + canonical.string() + "' is writable by other users");
  }
  return canonical.string();
}

std::optional<std::string> program_folder() {
  std::error_code error;
  const auto self = fs::read_symlink("/proc/self/exe", error);
  if (error || !self.has_parent_path()) return std::nullopt;
  return self.parent_path().string();
}

DriverResult<std::string> find_viture_sdk_library(const std::optional<std::string>& sdk_path,
                                                  const std::optional<std::string>& folder) {
  if (sdk_path) {
    std::error_code error;
    if (!sdk_path->empty() && sdk_path->front() == '/' && fs::is_directory(*sdk_path, error)) {
      if (auto found = search_folder(*sdk_path)) return *found;
      official_log()->error("Viture SDK library not found at '{}'", *sdk_path);
      return tl::unexpected(not_found());
    }
    auto trusted = trusted_file(*sdk_path);
    if (!trusted) {
      official_log()->error("Viture SDK library not found at '{}': {}", *sdk_path,
                            trusted.error().text);
      return tl::unexpected(not_found());
    }
    official_log()->info("Viture SDK library found at '{}'", *trusted);
    return *trusted;
  }
  const auto base = folder ? folder : program_folder();
  if (!base) return tl::unexpected(not_found());
  for (const fs::path& candidate :
       {fs::path(*base), fs::path(*base) / "viture_sdk", fs::path(*base) / "binaries"}) {
    if (auto found = search_folder(candidate)) return *found;
  }
  return tl::unexpected(not_found());
}

}  // namespace glasses_drivers::viture
