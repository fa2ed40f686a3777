#include "app/core/dialogs/common_texts.h"

#include <array>
#include <utility>

namespace app::core::dialogs {

QString common_text(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kEnglish{{
      {"actionCancel", "Cancel"},
      {"actionOk", "OK"},
      {"appDontShowAgain", "Don't show again"},
      {"appError", "Error"},
      {"appSomethingWentWrong", "Something went wrong"},
      {"appTagline", "Redefine Your Workspace"},
      {"commonOpenDocs", "Open Docs"},
      {"settingsContactUs", "Contact Us"},
      {"settingsSupportUs", "Support Us"},
  }};
  for (const auto& [name, text] : kEnglish) {
    if (name == key) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace app::core::dialogs
