// The environment manager's screen: the empty state, the cards with the active one, the import
// choices and the name dialog with a broken rule; each saved as a picture.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QQuickItem>

#include "app/testing/page_window.h"
#include "app/testing/screen_world.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::environments {
namespace {

using app::testing::PageWindow;
using app::testing::ScreenWorld;
constexpr auto kPage = "features/environments/ManageEnvironment.qml";

TEST(ManageEnvironmentScreen, shows_the_empty_state_then_the_environments_with_the_active_one) {
  ScreenWorld world;
  PageWindow screen;
  ASSERT_NE(screen.window, nullptr);
  screen.show(QString::fromLatin1(kPage));
  auto* empty = screen.find("emptyState");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isVisible());
  screen.save(QStringLiteral("manage_environment_empty"));

  world.folder.write("data/assets/forest_cave/forest_cave_hdri_2k.exr", "");
  world.folder.write("data/assets/forest_cave/forest_cave_hdri_1k.exr", "");
  world.folder.write("data/assets/LoftRoom/scene.gltf", "{}");
  world.folder.write("data/assets/studio/studio.hdr", "");
  world.renderer->setImmersiveAssets(
      {{"studio", (world.folder / "data/assets/studio/studio.hdr").string()}});
  auto* refresh = screen.find("refreshButton");
  ASSERT_NE(refresh, nullptr);
  QMetaObject::invokeMethod(refresh, "clicked");
  screen.settle();
  EXPECT_FALSE(empty->isVisible());
  auto* page = screen.top();
  auto* controller = page->property("controller").value<QObject*>();
  ASSERT_NE(controller, nullptr);
  const auto entries = controller->property("entries").toList();
  ASSERT_EQ(entries.size(), 4);
  int active = 0;
  for (const auto& e : entries) active += e.toMap()["active"].toBool() ? 1 : 0;
  EXPECT_EQ(active, 1);
  screen.save(QStringLiteral("manage_environment"));

  auto* dialog = screen.find<QObject>("importDialog");
  ASSERT_NE(dialog, nullptr);
  QMetaObject::invokeMethod(dialog, "open");
  screen.settle();
  ASSERT_TRUE(services::testing::events_until([&] { return dialog->property("opened").toBool(); }));
  screen.save(QStringLiteral("manage_environment_import"));
  QMetaObject::invokeMethod(dialog, "close");
  screen.settle();
}

TEST(ManageEnvironmentScreen, the_name_dialog_shows_the_first_broken_rule) {
  ScreenWorld world;
  world.folder.write("data/assets/forest/room.glb", "");
  PageWindow screen;
  ASSERT_NE(screen.window, nullptr);
  screen.show(QString::fromLatin1(kPage));
  auto* dialog = screen.find<QObject>("nameDialog");
  ASSERT_NE(dialog, nullptr);
  QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, QStringLiteral("forest")));
  ASSERT_TRUE(services::testing::events_until([&] { return dialog->property("opened").toBool(); }));
  QMetaObject::invokeMethod(dialog, "tryAccept");
  screen.settle();
  EXPECT_EQ(dialog->property("error").toString(), "An asset with this name already exists");
  EXPECT_TRUE(dialog->property("opened").toBool());
  screen.save(QStringLiteral("manage_environment_name_taken"));
}

TEST(ManageEnvironmentScreen, a_chosen_file_is_imported_under_the_accepted_name) {
  ScreenWorld world;
  world.folder.write("picked/Night Sky.exr", "exr");
  PageWindow screen;
  ASSERT_NE(screen.window, nullptr);
  auto* page = screen.show(QString::fromLatin1(kPage));
  ASSERT_NE(page, nullptr);
  auto* controller = page->property("controller").value<QObject*>();
  const QUrl file =
      QUrl::fromLocalFile(QString::fromStdString((world.folder / "picked/Night Sky.exr").string()));
  QString suggestion;
  QMetaObject::invokeMethod(controller, "fileSuggestion", Q_RETURN_ARG(QString, suggestion),
                            Q_ARG(QUrl, file));
  EXPECT_EQ(suggestion, "Night_Sky");
  QMetaObject::invokeMethod(page, "askForAssetName", Q_ARG(QVariant, QStringLiteral("file")),
                            Q_ARG(QVariant, file), Q_ARG(QVariant, suggestion));
  auto* dialog = screen.find<QObject>("nameDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(services::testing::events_until([&] { return dialog->property("opened").toBool(); }));
  QMetaObject::invokeMethod(dialog, "tryAccept");
  ASSERT_TRUE(services::testing::events_until(
      [&] { return controller->property("entries").toList().size() == 1; }));
  const auto entry = controller->property("entries").toList().front().toMap();
  EXPECT_EQ(entry["name"], "Night_Sky");
  EXPECT_EQ(entry["fileName"], "Night Sky.exr");
  EXPECT_EQ(world.message(), "File added successfully");
}

}  // namespace
}  // namespace app::features::environments
