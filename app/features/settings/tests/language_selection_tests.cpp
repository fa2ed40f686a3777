#include "app/core/l10n/app_locales.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/features/settings/language_selection.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"

#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::settings {
namespace {

using core::Locator;
using core::Preferences;
using core::l10n::S;

class LanguageScreen : public ::testing::Test {
 protected:
  LanguageScreen() : storage(api) {
    EXPECT_TRUE(storage.init(std::make_shared<Preferences>(folder / "ui_preferences.json")));
    S::instance().set_system_languages([] { return QStringList{"en-US"}; });
    S::instance().preheat(std::nullopt);
  }
  ~LanguageScreen() override {
    S::instance().set_system_languages({});
    S::instance().preheat(QString("en"));  // later tests of this program read English
  }

  QStringList checked(const LanguageSelectionController& controller) const {
    QStringList codes;
    for (const QVariant& tile : controller.languages())
      if (tile.toMap()["checked"].toBool()) codes.append(tile.toMap()["code"].toString());
    return codes;
  }

  test_support::TempFolder folder;
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService storage;
};

TEST_F(LanguageScreen, the_check_mark_stands_on_the_stored_choice_only) {
  EXPECT_TRUE(LanguageSelectionController(storage).system_checked());
  EXPECT_EQ(checked(LanguageSelectionController(storage)), QStringList());
  storage.setAppLocale(QString("de"));
  LanguageSelectionController german(storage);
  EXPECT_FALSE(german.system_checked());
  EXPECT_EQ(checked(german), QStringList({"de"}));
  // No emoji: the code stands in a chip, readable without an emoji font.
  EXPECT_EQ(german.languages()[3].toMap()["title"].toString(), "Deutsch");
  EXPECT_EQ(german.languages()[3].toMap()["badge"].toString(), "DE");
  EXPECT_EQ(german.languages()[3].toMap()["subtitle"].toString(), "German");
  // A code another version left behind marks nothing.
  storage.setAppLocale(QString("pt"));
  LanguageSelectionController other(storage);
  EXPECT_FALSE(other.system_checked());
  EXPECT_EQ(checked(other), QStringList());
}

TEST_F(LanguageScreen, a_choice_is_stored_loads_the_table_and_closes_the_screen) {
  LanguageSelectionController controller(storage);
  int closes = 0;
  QObject::connect(&controller, &LanguageSelectionController::closeRequested,
                   [&closes] { ++closes; });
  controller.select("fr");
  EXPECT_EQ(storage.appLocale(), QString("fr"));
  EXPECT_EQ(S::instance().text("settingsLanguage"), "Langue");
  EXPECT_EQ(closes, 1);
  // The same choice again stores and reloads again.
  controller.select("fr");
  EXPECT_EQ(closes, 2);
  controller.select("");
  EXPECT_EQ(storage.appLocale(), std::nullopt);
  EXPECT_EQ(S::instance().preferred_locale(), std::nullopt);
  EXPECT_EQ(S::instance().text("settingsLanguage"), "Language");  // the system list, then English
  EXPECT_EQ(closes, 3);
}

QString screenshot_path(const QString& name) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
  QDir().mkpath(folder);
  return QDir(folder).absoluteFilePath(name);
}

QQuickItem* find_item(QQuickItem* root, const QString& name) {
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = find_item(child, name)) return found;
  return nullptr;
}

TEST_F(LanguageScreen, the_screen_shows_the_choices_and_follows_a_new_language) {
  // The screen takes the storage service from the locator, as every screen does.
  struct ClearLocator {
    ~ClearLocator() { Locator::instance().clear(); }
  } clear_locator;
  auto& shared =
      Locator::instance().add(std::make_unique<services::StorageService>(api), "StorageService");
  ASSERT_TRUE(shared.init(std::make_shared<Preferences>(folder / "shared.json")));
  shared.setAppLocale(QString("de"));

  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QQuickStyle::setStyle("Material");
  QQmlApplicationEngine engine;
  engine.addImportPath("qrc:/");  // where the module's qmldir lies
  engine.loadData(R"(
      import QtQuick
      import QtQuick.Controls
      import QtQuick.Controls.Material
      import OrvelXr
      ApplicationWindow {
          width: 480; height: 760; visible: true
          Material.theme: Material.Dark
          LanguageSelectionView { anchors.fill: parent }
      })");
  ASSERT_EQ(engine.rootObjects().size(), 1);
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  ASSERT_NE(window, nullptr);
  QQuickItem* root = window->contentItem();
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return find_item(root, "languageTile_ru") != nullptr;
  }));
  EXPECT_TRUE(find_item(root, "languageTile_de")->property("checkedChoice").toBool());
  EXPECT_FALSE(find_item(root, "languageTile_en")->property("checkedChoice").toBool());
  EXPECT_FALSE(find_item(root, "systemTile")->property("checkedChoice").toBool());
  EXPECT_EQ(find_item(root, "systemTile")->property("text").toString(), "System");
  EXPECT_EQ(find_item(root, "languageTile_ru")->property("badge").toString(), "RU");
  EXPECT_TRUE(find_item(find_item(root, "languageTile_ru"), "languageBadge")->isVisible());
  EXPECT_FALSE(find_item(find_item(root, "systemTile"), "languageBadge")->isVisible());
  ASSERT_TRUE(window->grabWindow().save(screenshot_path("language_selection_en.png")));

  QMetaObject::invokeMethod(find_item(root, "languageTile_ja"), "clicked");
  EXPECT_EQ(shared.appLocale(), QString("ja"));
  EXPECT_EQ(find_item(root, "systemTile")->property("text").toString(), "システム");
  EXPECT_EQ(
      find_item(root, "aiNote")->property("text").toString(),
      QString::fromUtf8("英語以外の翻訳は AI によって生成されており、不正確な場合があります。"));
  ASSERT_TRUE(window->grabWindow().save(screenshot_path("language_selection_ja.png")));
}

}  // namespace
}  // namespace app::features::settings
