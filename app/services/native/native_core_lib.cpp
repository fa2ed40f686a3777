#include "app/services/native/native_core_lib.h"

#include <QCoreApplication>

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "app/core/locator.h"

namespace app::services::native {

namespace fs = std::filesystem;

namespace {

std::filesystem::path program_folder() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe.parent_path();
}

std::optional<std::string> override_from_environment() {
  const char* value = std::getenv(kLibraryPathVariable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

NativeError load_error(std::string text) { return {NativeErrorKind::Load, std::move(text)}; }

}  // namespace

NativeResult<fs::path> locate_native_core(const std::optional<std::string>& override_path,
                                          const fs::path& folder) {
  if (override_path) {
    const fs::path path(*override_path);
    if (!path.is_absolute()) {
      return tl::unexpected(load_error(fmt::format("{} must be an absolute path, not \"{}\"",
                                                   kLibraryPathVariable, *override_path)));
    }
    if (!fs::is_regular_file(path)) {
      return tl::unexpected(
          load_error(fmt::format("{} names no file: {}", kLibraryPathVariable, path.string())));
    }
    return path;
  }
  if (folder.empty() || !folder.is_absolute()) {
    return tl::unexpected(load_error("the program's folder is unknown"));
  }
  const fs::path candidates[] = {(folder / ".." / "lib" / kLibraryFileName).lexically_normal(),
                                 folder / kLibraryFileName};
  for (const auto& candidate : candidates) {
    if (fs::is_regular_file(candidate)) return candidate;
  }
  return tl::unexpected(
      load_error(fmt::format("{} was found neither at {} nor at {}", kLibraryFileName,
                             candidates[0].string(), candidates[1].string())));
}

NativeCoreLib::NativeCoreLib(std::int32_t expected_hash)
    : expected_hash_(expected_hash), api_(std::make_unique<NativeCoreApiImpl>(nullptr)) {}

NativeCoreLib::~NativeCoreLib() { shut_down(); }

NativeCoreLib& NativeCoreLib::instance() {
  // Registered at first use, before the services that call through it: it ends after them.
  return core::Locator::instance().get_or_add<NativeCoreLib>(
      QStringLiteral("NativeCoreLib"), [] { return std::make_unique<NativeCoreLib>(); });
}

NativeResult<fs::path> NativeCoreLib::locate() {
  return locate_native_core(override_from_environment(), program_folder());
}

NativeTask<void> NativeCoreLib::init() {
  auto path = locate();
  if (!path)
    return [](NativeError e) -> NativeTask<void> { co_return tl::unexpected(e); }(path.error());
  return init_at(*path);
}

NativeTask<void> NativeCoreLib::init_at(fs::path path) {
  if (initialised() || initialising_) {
    co_return tl::unexpected(
        NativeError{NativeErrorKind::State, "NativeCoreLib::init may be called only once"});
  }
  initialising_ = true;
  // Checks the version tag before any other export is touched, then registers the post
  // function and the UI table.
  auto opened = native_core::client::BridgeClient::open(path.string(), expected_hash_);
  if (!opened) {
    initialising_ = false;
    co_return tl::unexpected(load_error(opened.error()));
  }
  client_ = std::shared_ptr<native_core::client::BridgeClient>(std::move(*opened));
  api_->bind(client_);
  initialising_ = false;
  if (auto* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [client = std::weak_ptr(client_)] {
      if (auto alive = client.lock()) alive->shut_down();
    });
  }
  co_return co_await api_->init_app();
}

void NativeCoreLib::shut_down() {
  if (client_) client_->shut_down();
}

}  // namespace app::services::native
