#include "app/core/l10n/app_locales.h"
#include "app/core/l10n/s.h"

#include <QLocale>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace app::core::l10n {
namespace {

TEST(AppLocales, lists_seven_languages_and_finds_one_by_its_language) {
  QStringList codes;
  for (const LangVo& language : AppLocales::languages()) codes.append(language.code);
  EXPECT_EQ(codes, QStringList({"en", "zh", "ja", "de", "es", "fr", "ru"}));
  EXPECT_EQ(AppLocales::languages()[0].flagChar, QString::fromUtf8("\U0001F1EC\U0001F1E7"));
  struct Case {
    const char* locale;
    const char* native_name;  // null: none
  };
  for (const Case& c : std::vector<Case>{{"de", "Deutsch"},
                                         {"de_AT", "Deutsch"},
                                         {"zh_TW", "中文"},
                                         {"ja_JP", "日本語"},
                                         {"pt_BR", nullptr},
                                         {"it", nullptr}}) {
    const auto language = AppLocales::of(QLocale(QString::fromUtf8(c.locale)));
    ASSERT_EQ(language.has_value(), c.native_name != nullptr) << c.locale;
    if (language) {
      EXPECT_EQ(language->nativeName, QString::fromUtf8(c.native_name));
    }
  }
}

TEST(LanguageLabel, names_the_choice_in_its_own_script_whatever_the_ui_language) {
  S::instance().set_system_languages([] { return QStringList{"en-US"}; });
  struct Case {
    const char* ui;
    std::optional<QString> stored;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"en", std::nullopt, "System"},
      {"fr", std::nullopt, "Système"},
      {"en", QString(), "System"},
      {"en", "de", "Deutsch"},
      {"ja", "de", "Deutsch"},
      {"de", "ja", "日本語"},
      {"ru", "pt", "pt"},
  };
  for (const Case& c : cases) {
    S::instance().preheat(QString::fromUtf8(c.ui));
    EXPECT_EQ(language_label(c.stored, S::instance().current()), QString::fromUtf8(c.expected))
        << c.ui << " " << c.stored.value_or("none").toStdString();
  }
  S::instance().set_system_languages({});
}

}  // namespace
}  // namespace app::core::l10n
