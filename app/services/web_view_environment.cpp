#include "app/services/web_view_environment.h"

#include <system_error>

#include "app/core/locator.h"
#include "app/services/log.h"

namespace app::services {
namespace {

// The folder made at start-up; the locator holds it.
struct MadeEnvironment {
  std::optional<QString> folder;
};

std::optional<QString>& environment() {
  return core::Locator::instance()
      .get_or_add<MadeEnvironment>(QStringLiteral("WebViewEnvironment"),
                                   [] { return std::make_shared<MadeEnvironment>(); })
      .folder;
}

}  // namespace

std::optional<QString> initializeWebViewEnvironment(const std::filesystem::path& applicationSupport,
                                                    bool supported) {
  if (!supported) return std::nullopt;
  if (environment()) return environment();
  const auto folder = applicationSupport / "webview2";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    log()->error(
        QStringLiteral("Failed to prepare the web view folder %1: %2")
            .arg(QString::fromStdString(folder.string()), QString::fromStdString(error.message())));
    return std::nullopt;
  }
  environment() = QString::fromStdString(folder.string());
  return environment();
}

std::optional<QString> webViewEnvironment() { return environment(); }

}  // namespace app::services
