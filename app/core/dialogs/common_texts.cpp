#include "app/core/dialogs/common_texts.h"

#include "app/core/l10n/s.h"

#include <array>
#include <utility>

namespace app::core::dialogs {

QString common_text(std::string_view key) {
  const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  if (l10n::S::instance().has_current()) return l10n::S::instance().text(name);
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
  return name;
}

}  // namespace app::core::dialogs
