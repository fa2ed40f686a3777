#include "app/core/dialogs/common_texts.h"
#include "app/core/l10n/locale_resolution.h"
#include "app/core/l10n/orvel_xr_localizations.h"
#include "app/core/l10n/s.h"
#include "app/core/l10n/table.h"

#include "app/testing/source_folder.h"
#include "shared/test_support/log_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace app::core::l10n {
namespace {

const QStringList kLanguages{"de", "en", "es", "fr", "ja", "ru", "zh"};

Table table_of(const QString& language) {
  auto table = load_table(language);
  EXPECT_TRUE(table) << (table ? "" : table.error().text.toStdString());
  return table ? std::move(*table) : Table{};
}

QString format_in(const QString& language, const QString& key, const QStringList& arguments) {
  const Table table = table_of(language);
  const Entry* entry = table.find(key);
  EXPECT_NE(entry, nullptr) << key.toStdString();
  return entry == nullptr ? QString() : fill(*entry, arguments);
}

TEST(LocalisationTable, every_language_has_every_english_entry_in_order_with_its_placeholders) {
  const Table english = table_of("en");
  // 534 fixed texts, 60 parameterised ones, and "actionClose" and "gameModeCheckDriverUpdate"
  // that the game-mode screens need; the glasses screens' "glassesOsdWaitingGlasses",
  // "glassesOsdDisconnectTooltip" and "webxrManageHotkeysSubtitle"; the environment manager's
  // "environmentImportFailed"; the WebXR browser's "webxrOpenOutsideTitle" and
  // "webxrPermissionTitle"; what the Linux build tells its user: glasses it may not open,
  // /dev/uinput for the gamepad (four), an unreachable Poly Haven, a build without an update feed,
  // a link that needs glasses, rows not available here; and the dashboard's card titles and
  // disconnect tooltip (three) and the splash's open-source driver sentence; and the messages that
  // keep no failure silent: confirmations, failed saves, resets and downloads, the reasons a WebXR
  // session or a stream cannot start, the window manager's own keys, and the German screens' rows;
  // the AR space's own back keys, and the game mode's key kinds and gamepad buttons (thirteen);
  // and the confirmation that the USB rules command was copied.
  EXPECT_EQ(english.keys.size(), 653);
  qsizetype parameterised = 0;
  for (const QString& key : english.keys)
    parameterised += english.entries[key].parameters.isEmpty() ? 0 : 1;
  EXPECT_EQ(parameterised, 72);
  for (const QString& language : kLanguages) {
    SCOPED_TRACE(language.toStdString());
    const Table table = table_of(language);  // the load checks keys and placeholders
    EXPECT_TRUE(table.keys == english.keys) << "entries out of the English order";
    for (const QString& key : table.keys) {
      EXPECT_FALSE(table.entries[key].text.trimmed().isEmpty()) << key.toStdString();
      EXPECT_EQ(table.entries[key].parameters, english.entries[key].parameters)
          << key.toStdString();
    }
    EXPECT_EQ(table.entries["gameModeCheckDriverUpdate"].text,
              table.entries["settingsCheckUpdate"].text);
  }
}

TEST(LocalisationTable, a_translation_that_drops_renames_or_adds_a_placeholder_does_not_load) {
  const Table english = table_of("en");
  auto with = [&](const QByteArray& error_text) {
    QByteArray json = "{";
    for (const QString& key : english.keys) {
      const QByteArray text = key == "arError" ? error_text : english.entries[key].text.toUtf8();
      json += "\"" + key.toUtf8() +
              "\":" + QByteArray::fromStdString(nlohmann::json(text.toStdString()).dump()) + ",";
    }
    json.chop(1);
    return parse_table("xx", json + "}", &english);
  };
  EXPECT_TRUE(with("Fehler: {error}"));
  for (const QByteArray& bad : {QByteArray("Fehler"), QByteArray("Fehler: {fehler}"),
                                QByteArray("Fehler: {error} {error}")}) {
    const auto table = with(bad);
    ASSERT_FALSE(table) << bad.toStdString();
    EXPECT_EQ(table.error().kind, L10nErrorKind::broken_table);
    EXPECT_TRUE(table.error().text.contains("arError")) << table.error().text.toStdString();
  }
  const auto missing = parse_table("xx", R"({"actionApply": "Anwenden"})", &english);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().text.contains("lacks the entry"))
      << missing.error().text.toStdString();
  EXPECT_FALSE(parse_table("xx", R"({"actionApply": 3})", &english));
  EXPECT_FALSE(parse_table("xx", "not json", &english));
}

struct Row {
  const char* language;
  const char* key;
  QStringList arguments;
  const char* expected;
};

TEST(LocalisationTable, the_telling_rows_read_as_each_language_writes_them) {
  const std::vector<Row> rows{
      {"de", "settingsLanguage", {}, "Sprache"},
      {"en", "settingsLanguage", {}, "Language"},
      {"es", "settingsLanguage", {}, "Idioma"},
      {"fr", "settingsLanguage", {}, "Langue"},
      {"ja", "settingsLanguage", {}, "言語"},
      {"ru", "settingsLanguage", {}, "Язык"},
      {"zh", "settingsLanguage", {}, "语言"},
      {"de", "i18nChooseLanguage", {}, "Sprache wählen"},
      {"en", "i18nChooseLanguage", {}, "Choose language"},
      {"es", "i18nChooseLanguage", {}, "Elegir idioma"},
      {"fr", "i18nChooseLanguage", {}, "Choisir la langue"},
      {"ja", "i18nChooseLanguage", {}, "言語を選択"},
      {"ru", "i18nChooseLanguage", {}, "Выберите язык"},
      {"zh", "i18nChooseLanguage", {}, "选择语言"},
      {"de", "settingsSystemLanguage", {}, "System"},
      {"en", "settingsSystemLanguage", {}, "System"},
      {"es", "settingsSystemLanguage", {}, "Sistema"},
      {"fr", "settingsSystemLanguage", {}, "Système"},
      {"ja", "settingsSystemLanguage", {}, "システム"},
      {"ru", "settingsSystemLanguage", {}, "Системный"},
      {"zh", "settingsSystemLanguage", {}, "系统"},
      {"de", "webxrTimeMinutesAgo", {"5"}, "vor 5 Min."},
      {"en", "webxrTimeMinutesAgo", {"5"}, "5m ago"},
      {"es", "webxrTimeMinutesAgo", {"5"}, "hace 5 min"},
      {"fr", "webxrTimeMinutesAgo", {"5"}, "il y a 5 min"},
      {"ja", "webxrTimeMinutesAgo", {"5"}, "5分前"},
      {"ru", "webxrTimeMinutesAgo", {"5"}, "5 мин назад"},
      {"zh", "webxrTimeMinutesAgo", {"5"}, "5 分钟前"},
      {"en", "polyHavenShowingAssetsCount", {"1", "24", "512"}, "Showing 1 - 24 of 512 assets"},
      {"ja", "polyHavenShowingAssetsCount", {"1", "24", "512"}, "512件中 1 - 24 件を表示"},
      {"de", "polyHavenExportSuccess", {"/a"}, "Asset erfolgreich nach /a exportiert"},
      {"ja", "polyHavenExportSuccess", {"/a"}, "アセットが /a に正常にエクスポートされました"},
      {"fr", "imuKi", {}, "ki :"},
      {"ja", "imuKi", {}, "ki："},
      {"zh", "imuKi", {}, "ki："},
      {"de", "webxrKeyCtrl", {}, "Strg"},
      {"fr", "arKeyboardEsc", {}, "Échap"},
      {"fr", "webxrKeyShift", {}, "Maj"},
      {"es", "webxrKeyEnter", {}, "Intro"},
      {"fr", "webxrKeyEnter", {}, "Entrée"},
      {"ru", "virtualDisplayHz", {"60"}, "60 Гц"},
      {"de", "actionShow", {}, "Anzeigen"},
      {"es", "appError", {}, "Error"},
      {"fr", "commonActions", {}, "Actions"},
      {"ru", "glassesOsdModeUltraWide", {}, "Ultra Wide"},
      {"en",
       "homeRemoteDeviceContent",
       {"10.0.0.2:4242"},
       "Use the following address to connect glasses remotely to the app: 10.0.0.2:4242\n"
       "Disable Remote device from settings if not needed"},
      {"en", "webxrBindingAssignButtonsHint", {"1"}, "Tap to assign up to 1 button(s)."},
      {"en", "arRiRididDesktop", {""}, "RiRidid Desktop: "},
      {"en", "arSetupMonitorsCount", {"Desk", "3"}, "Desk (3 monitors)"},
      {"en", "gameModeFusionError", {"gone"}, "Error: gone \nTry restarting the app"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(format_in(row.language, row.key, row.arguments), QString::fromUtf8(row.expected))
        << row.language << " " << row.key;
  const QString russian = format_in("ru", "polyHavenShowingAssetsCount", {"1", "24", "512"});
  EXPECT_TRUE(russian.contains(QString::fromUtf8("1–24"))) << russian.toStdString();
}

TEST(LocalisationTable, names_and_english_only_texts_read_the_same_in_every_language) {
  const QStringList same{"arFps",
                         "arLayoutGrid",
                         "gameModeOpentrack",
                         "gameModeSteamVr",
                         "glassesOsdDof3Dof",
                         "imuMadgwick",
                         "imuMahony",
                         "settingsDx12Dxc",
                         "settingsDx12Fxc",
                         "settingsGpuDx12",
                         "settingsGpuVulkan",
                         "webxrKeyAlt",
                         "webxrKeyTab",
                         "webxrDrawerTitle",
                         "hotkeyUnassigned",
                         "hotkeyOnboardingTitle",
                         "hotkeyOnboardingSubtitle",
                         "hotkeyOnboardingConfigureButton",
                         "hotkeyOnboardingDismissButton",
                         "hotkeyBringOrvelXrTitle",
                         "hotkeyBringOrvelXrDesc",
                         "hotkeyManageAppsTitle",
                         "hotkeyManageAppsDesc",
                         "hotkeyMoveAllAppsTitle",
                         "hotkeyMoveAllAppsDesc",
                         "hotkeyBackToRiRididDesc",
                         "hotkeyRecenterDesc",
                         "hotkeyTogglePause3DofDesc",
                         "glassesOsdConnect",
                         "glassesOsdInstructionTitle",
                         "glassesOsdInstructionDesc"};
  const Table english = table_of("en");
  QStringList keys = same;
  for (const QString& key : english.keys)
    if (key.startsWith("hotkeyOnboardingFeature")) keys.append(key);
  EXPECT_EQ(keys.size(), same.size() + 8);
  for (const QString& language : kLanguages) {
    const Table table = table_of(language);
    for (const QString& key : keys)
      EXPECT_EQ(table.entries[key].text, english.entries[key].text)
          << language.toStdString() << " " << key.toStdString();
  }
}

TEST(LocalisationTable, every_entry_the_app_names_exists) {
  const QDir app = app::testing::app_source_folder();
  ASSERT_TRUE(QFileInfo::exists(app.filePath("l10n/en.json"))) << app.path().toStdString();
  const Table english = table_of("en");
  // S.current.key, S.current.format("key", ...), S.format("key", ...), common_text("key"),
  // S::instance().text("key"), localized("key", "English fallback").
  const QRegularExpression named(
      R"re((?:S\.current\.(?!format\b|localeName\b)(\w+))|(?:(?:S|current)\.format\("(\w+)")|)re"
      R"re((?:common_text\("(\w+)")|(?:S::instance\(\)\.(?:text|format)\("(\w+)")|)re"
      R"re((?:localized\("(\w+)",\s*((?:"(?:[^"\\]|\\.)*"\s*)+)))re");
  QDirIterator files(app.path(), {"*.qml", "*.cpp", "*.h"}, QDir::Files,
                     QDirIterator::Subdirectories);
  int named_count = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    if (app.relativeFilePath(path).contains("tests/")) continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString source = QString::fromUtf8(file.readAll());
    for (const auto& match : named.globalMatch(source)) {
      QString key;
      for (int group = 1; group <= 5 && key.isEmpty(); ++group) key = match.captured(group);
      ++named_count;
      const Entry* entry = english.find(key);
      EXPECT_NE(entry, nullptr) << path.toStdString() << " names " << key.toStdString();
      // A fallback for the time before the table is loaded says what the table says.
      // The fallback is C++ source: adjacent literals are one text, and its "\n" is the table's
      // line break.
      QString fallback = match.captured(6).trimmed();
      fallback.replace(QRegularExpression(R"re("\s*")re"), QString());
      if (fallback.size() >= 2) fallback = fallback.mid(1, fallback.size() - 2);
      fallback.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
      if (entry != nullptr && !fallback.isEmpty()) {
        EXPECT_EQ(fallback, entry->text) << path.toStdString() << " " << key.toStdString();
      }
    }
  }
  EXPECT_GT(named_count, 0);
}

TEST(LocalisationLookup, takes_the_language_alone_and_refuses_the_others) {
  struct Case {
    const char* locale;
    const char* language;  // null: unsupported
  };
  for (const Case& c : std::vector<Case>{{"zh_TW", "zh"},
                                         {"zh-Hant-TW", "zh"},
                                         {"en_GB", "en"},
                                         {"en_US", "en"},
                                         {"de_AT", "de"},
                                         {"ja", "ja"},
                                         {"pt_BR", nullptr},
                                         {"it", nullptr}}) {
    const QLocale locale(QString::fromUtf8(c.locale));
    EXPECT_EQ(is_supported(locale), c.language != nullptr) << c.locale;
    const auto table = lookup_orvel_xr_localizations(locale);
    if (c.language != nullptr) {
      ASSERT_TRUE(table) << c.locale;
      EXPECT_EQ((*table)->locale_name(), QString::fromUtf8(c.language));
    } else {
      ASSERT_FALSE(table) << c.locale;
      EXPECT_EQ(table.error().kind, L10nErrorKind::unsupported_locale);
      EXPECT_TRUE(table.error().text.startsWith(
          "OrvelXrLocalizations.delegate failed to load unsupported locale \"" + locale.name() +
          "\"."));
    }
  }
}

TEST(LocaleResolution, the_first_candidate_with_a_language_of_the_table_wins) {
  struct Case {
    std::optional<const char*> preferred;
    QStringList system;
    const char* expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, {"pt-BR"}, "en"},
      {std::nullopt, {"de-DE", "en-US"}, "de"},
      {"ja", {"en-US"}, "ja"},
      {std::nullopt, {"zh-Hant-TW"}, "zh"},
      // A regional locale alone names its own language, not the English behind it.
      {std::nullopt, {"de-DE"}, "de"},
      {std::nullopt, {"pt-BR", "fr-CA", "de-DE"}, "fr"},
      {std::nullopt, {}, "en"},
      // A stored code outside the table (left by another version) falls through to the system.
      {"pt", {"ru-RU"}, "ru"},
      {"iw", {}, "en"},
  };
  for (const Case& c : cases) {
    const std::optional<QLocale> preferred =
        c.preferred ? std::optional<QLocale>(QLocale(QString::fromUtf8(*c.preferred)))
                    : std::nullopt;
    EXPECT_EQ(canonical_language_code(resolve_locale(preference_list(preferred, c.system))),
              QString::fromUtf8(c.expected))
        << c.system.join(",").toStdString();
  }
}

class Accessor : public ::testing::Test {
 protected:
  void SetUp() override {
    S::instance().set_system_languages([this] { return system_; });
  }
  void TearDown() override { S::instance().set_system_languages({}); }
  QStringList system_{"en-US"};
};

TEST_F(Accessor, preheat_replaces_the_table_and_says_so) {
  S& s = S::instance();
  s.preheat(QLocale(QLocale::German));
  int changed = 0;
  const auto connection = QObject::connect(&s, &S::currentChanged, [&changed] { ++changed; });
  EXPECT_EQ(s.text("settingsLanguage"), "Sprache");
  EXPECT_EQ(s.preferred_locale(), QLocale(QLocale::German));
  system_ = {"ja-JP"};
  s.preheat(std::nullopt);
  EXPECT_EQ(changed, 1);
  QObject::disconnect(connection);
  EXPECT_EQ(s.preferred_locale(), std::nullopt);
  EXPECT_EQ(s.text("settingsLanguage"), "言語");
  EXPECT_EQ(s.format("polyHavenShowingAssetsCount", {"1", "24", "512"}), "512件中 1 - 24 件を表示");
  s.preheat(QString("en"));
  EXPECT_EQ(s.current().locale_name(), "en");
  EXPECT_EQ(s.current().value("settingsLanguage").toString(), "Language");
}

TEST_F(Accessor, qt_formats_and_its_own_texts_follow_the_table_language) {
  S& s = S::instance();
  struct Case {
    const char* language;
    QLocale::Language qt_language;
    const char* cancel;  // Qt's own text of a standard button
  };
  for (const Case& c : std::vector<Case>{{"de", QLocale::German, "Abbrechen"},
                                         {"zh", QLocale::Chinese, "取消"},
                                         {"en", QLocale::English, "Cancel"}}) {
    s.preheat(QString::fromUtf8(c.language));
    EXPECT_EQ(s.locale().language(), c.qt_language) << c.language;
    EXPECT_EQ(QLocale().language(), c.qt_language) << c.language;
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel))
        << c.language;
    // The common part's dialogs read the same table.
    EXPECT_EQ(dialogs::common_text("actionCancel"), s.text("actionCancel")) << c.language;
  }
}

TEST_F(Accessor, a_missing_entry_is_logged_and_shows_its_key) {
  S::instance().preheat(QString("en"));
  test_support::LogCapture logs;
  EXPECT_EQ(S::instance().text("noSuchEntry"), "noSuchEntry");
  EXPECT_EQ(S::instance().text("arError"), "arError");
  EXPECT_TRUE(
      logs.has("app::core::l10n", "error|The en localisation table has no entry noSuchEntry"));
  EXPECT_TRUE(
      logs.has("app::core::l10n", "error|The en localisation table needs parameters for arError"));
}

TEST(AccessorBeforePreheat, reading_the_table_stops_the_process) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(S::instance().current(), "S.current was read before S.preheat");
}

}  // namespace
}  // namespace app::core::l10n
