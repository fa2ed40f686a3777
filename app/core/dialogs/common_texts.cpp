#include "app/core/dialogs/common_texts.h"

#include "app/core/l10n/s.h"

#include <array>
#include <utility>

namespace app::core::dialogs {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kEnglish{{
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

}  // namespace

QString common_text(std::string_view key) {
  const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  if (l10n::S::instance().has_current()) return l10n::S::instance().text(name);
  for (const auto& [english_key, text] : kEnglish) {
    if (english_key == key)
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  return name;
}

CommonTexts::CommonTexts(QObject* parent) : QObject(parent) {
  connect(&l10n::S::instance(), &l10n::S::currentChanged, this, &CommonTexts::textsChanged);
}

QVariantMap CommonTexts::texts() const {
  QVariantMap map;
  for (const auto& entry : kEnglish) {
    const std::string_view key = entry.first;
    map.insert(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), common_text(key));
  }
  return map;
}

}  // namespace app::core::dialogs
