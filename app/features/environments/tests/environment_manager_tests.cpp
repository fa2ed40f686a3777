// The environment manager: what the assets folder lists, the name rules, imports of files,
// folders and ZIP archives (hostile ones included), the one active environment handed to the
// renderer, and exports.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <set>

#include "app/features/environments/environment_files.h"
#include "app/features/environments/manage_environment_controller.h"
#include "app/testing/screen_world.h"
#include "shared/test_support/archive_file.h"

namespace app::features::environments {
namespace {

namespace fs = std::filesystem;
using common_kox::data::ImmersiveAsset;
using test_support::ArchiveEntry;
using test_support::write_archive;

std::set<std::pair<std::string, std::string>> listed(const fs::path& assets) {
  std::set<std::pair<std::string, std::string>> out;
  auto list = list_environments(assets);
  EXPECT_TRUE(list) << (list ? "" : list.error().text.toStdString());
  if (list) {
    for (const auto& a : *list)
      out.emplace(a.name, fs::path(a.path).lexically_relative(assets).string());
  }
  return out;
}

TEST(EnvironmentFiles, every_environment_file_at_any_depth_is_listed_by_its_folder_name) {
  test_support::TempFolder temp;
  const fs::path assets = temp.path() / "data" / "assets";
  EXPECT_TRUE(listed(assets).empty());
  EXPECT_TRUE(fs::is_directory(assets));  // made on the way
  temp.write("data/assets/forest/Scene.GLTF", "{}");
  temp.write("data/assets/forest/scene.bin", "");
  temp.write("data/assets/pack/deep/room.glb", "");
  temp.write("data/assets/sky/sky_hdri_1k.exr", "");
  temp.write("data/assets/sky/sky_hdri_2k.exr", "");
  temp.write("data/assets/studio.HDR", "");
  temp.write("data/assets/notes.txt", "");
  temp.write("data/outside/far.exr", "");
  fs::create_symlink(temp.path() / "data" / "outside", assets / "linked");
  fs::create_symlink(temp.path() / "data" / "outside" / "far.exr", assets / "sky" / "far.exr");
  const std::set<std::pair<std::string, std::string>> expected = {
      {"forest", "forest/Scene.GLTF"}, {"deep", "pack/deep/room.glb"},
      {"sky", "sky/sky_hdri_1k.exr"},  {"sky", "sky/sky_hdri_2k.exr"},
      {"assets", "studio.HDR"},
  };
  EXPECT_EQ(listed(assets), expected);
}

TEST(EnvironmentFiles, names_are_cleaned_and_checked_in_order) {
  test_support::TempFolder temp;
  temp.write("taken/a.glb", "");
  EXPECT_EQ(clean_asset_name(QStringLiteral("My Room (v2).final")), "My_Room__v2__final");
  EXPECT_EQ(clean_asset_name(QStringLiteral("caf\u00e9-1_x")), "caf_-1_x");
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"", "environmentNameRequired"},          {"my room", "environmentNameNoSpaces"},
      {" lead", "environmentNameNoSpaces"},     {"caf\u00e9", "environmentNameInvalidChars"},
      {"../up", "environmentNameInvalidChars"}, {"a/b", "environmentNameInvalidChars"},
      {"taken", "environmentNameExists"},       {"fresh-Name_2", nullptr},
  };
  for (const auto& c : cases) {
    const auto error = asset_name_error(QString::fromUtf8(c.name), temp.path());
    if (c.error) {
      EXPECT_EQ(error, std::optional<QString>(QString::fromLatin1(c.error))) << c.name;
    } else {
      EXPECT_FALSE(error) << c.name;
    }
  }
}

TEST(EnvironmentFiles, a_gltf_folder_needs_the_gltf_at_its_top_level) {
  test_support::TempFolder temp;
  temp.write("top/room.GLTF", "{}");
  temp.write("nested/sub/room.gltf", "{}");
  EXPECT_EQ(folder_has_gltf(temp / "top").value_or(false), true);
  EXPECT_EQ(folder_has_gltf(temp / "nested").value_or(true), false);
  EXPECT_FALSE(folder_has_gltf(temp / "none"));
}

TEST(EnvironmentFiles, hostile_archives_import_nothing_and_write_nothing_outside) {
  test_support::TempFolder temp;
  const fs::path assets = temp.path() / "assets";
  const struct {
    const char* name;
    std::vector<ArchiveEntry> entries;
  } cases[] = {
      {"up", {{"room.gltf", "{}"}, {"../../escaped.gltf", "{}"}}},
      {"absolute", {{"room.gltf", "{}"}, {(temp.path() / "abs.gltf").string(), "{}"}}},
      {"link",
       {{"sub/room.gltf", "{}"},
        {"sub/out", "", ArchiveEntry::Type::SymbolicLink, temp.path().string()}}},
  };
  for (const auto& c : cases) {
    const fs::path zip = temp.path() / (std::string(c.name) + ".zip");
    ASSERT_TRUE(write_archive(zip, c.entries, test_support::ArchiveForm::Zip)) << c.name;
    const auto done = copy_file_to_assets(zip, QString::fromLatin1(c.name), assets);
    EXPECT_FALSE(done) << c.name;
    EXPECT_FALSE(fs::exists(assets / c.name)) << c.name << ": a failed import left its folder";
  }
  EXPECT_FALSE(fs::exists(temp.path() / "escaped.gltf"));
  EXPECT_FALSE(fs::exists(temp.path() / "abs.gltf"));
  EXPECT_TRUE(listed(assets).empty());

  const fs::path good = temp.path() / "good.zip";
  ASSERT_TRUE(write_archive(good, {{"scene/room.gltf", "{}"}, {"scene/room.bin", "x"}},
                            test_support::ArchiveForm::Zip));
  ASSERT_TRUE(copy_file_to_assets(good, QStringLiteral("pack"), assets));
  EXPECT_EQ(listed(assets),
            (std::set<std::pair<std::string, std::string>>{{"scene", "pack/scene/room.gltf"}}));
  // A damaged archive is an error too.
  temp.write("broken.zip", "PK\x03\x04 not really");
  EXPECT_FALSE(copy_file_to_assets(temp / "broken.zip", QStringLiteral("broken"), assets));
  EXPECT_FALSE(fs::exists(assets / "broken"));
}

TEST(EnvironmentFiles, a_folder_is_copied_without_its_links_and_never_into_itself) {
  test_support::TempFolder temp;
  const fs::path assets = temp.path() / "home" / "data" / "assets";
  temp.write("export/room.gltf", "{}");
  temp.write("export/textures/wall.png", "png");
  temp.write("secret.txt", "private");
  fs::create_symlink(temp / "secret.txt", temp / "export" / "textures" / "leak.txt");
  ASSERT_TRUE(copy_folder_to_assets(temp / "export", QStringLiteral("room"), assets));
  EXPECT_TRUE(fs::exists(assets / "room" / "room.gltf"));
  EXPECT_TRUE(fs::exists(assets / "room" / "textures" / "wall.png"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(assets / "room" / "textures" / "leak.txt")));

  // Choosing a folder that holds the assets folder would copy the copy for ever.
  temp.write("home/room.gltf", "{}");
  const auto looped = copy_folder_to_assets(temp / "home", QStringLiteral("loop"), assets);
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().kind, EnvironmentError::Kind::Refused);
  EXPECT_FALSE(fs::exists(assets / "loop"));
}

TEST(EnvironmentFiles, an_export_replaces_the_target_whole_and_a_failed_one_leaves_it) {
  test_support::TempFolder temp;
  temp.write("assets/sky/sky.exr", std::string(3 << 20, 'e'));
  temp.write("out/sky.exr", "old");
  ASSERT_TRUE(export_file(temp / "assets/sky/sky.exr", temp / "out/sky.exr"));
  EXPECT_EQ(temp.read("out/sky.exr").size(), std::size_t{3} << 20);
  EXPECT_FALSE(export_file(temp / "assets/sky/gone.exr", temp / "out/gone.exr"));
  EXPECT_FALSE(fs::exists(temp / "out/gone.exr"));
  EXPECT_FALSE(export_file(temp / "assets/sky/sky.exr", temp / "missing/folder/sky.exr"));
}

class ManagerTest : public ::testing::Test {
 protected:
  fs::path assets() const { return world.files->riRididAssetsPath().toStdString(); }
  app::testing::ScreenWorld world;
};

TEST_F(ManagerTest, one_environment_at_a_time_is_handed_to_the_renderer) {
  world.folder.write("data/assets/sky/sky_hdri_2k.exr", "");
  world.folder.write("data/assets/room/room.glb", "");
  ManageEnvironmentController page(*world.files, *world.renderer);
  ASSERT_EQ(page.assets().size(), 2u);
  const auto index_of = [&](const char* name) {
    const auto& a = page.assets();
    return int(std::find_if(a.begin(), a.end(), [&](const auto& e) { return e.name == name; }) -
               a.begin());
  };
  page.toggle(index_of("sky"));
  ASSERT_EQ(world.renderer->immersiveAssets().size(), 1u);
  EXPECT_EQ(world.renderer->immersiveAssets()[0].name, "sky");
  page.setActive(index_of("room"), true);  // the second replaces the first
  ASSERT_EQ(world.renderer->immersiveAssets().size(), 1u);
  EXPECT_EQ(world.renderer->immersiveAssets()[0].name, "room");
  const auto entries = page.entries();
  EXPECT_TRUE(entries[index_of("room")].toMap()["active"].toBool());
  EXPECT_FALSE(entries[index_of("sky")].toMap()["active"].toBool());
  EXPECT_TRUE(entries[index_of("sky")].toMap()["image"].toBool());
  page.toggle(index_of("room"));  // tapping the active one leaves none
  EXPECT_TRUE(world.renderer->immersiveAssets().empty());
  page.setActive(index_of("sky"), true);
  page.setActive(index_of("sky"), false);
  EXPECT_TRUE(world.renderer->immersiveAssets().empty());
}

TEST_F(ManagerTest, an_export_copies_the_listed_file_where_the_user_chose_and_says_so) {
  world.folder.write("data/assets/sky/sky.exr", "exr bytes");
  ManageEnvironmentController page(*world.files, *world.renderer);
  ASSERT_EQ(page.assets().size(), 1u);
  EXPECT_EQ(page.exportTarget(0),
            QUrl::fromLocalFile(world.files->documentsDirectory() + QStringLiteral("/sky.exr")));
  const QString target = QString::fromStdString((world.folder / "out.exr").string());
  page.exportAsset(0, QUrl::fromLocalFile(target));
  ASSERT_TRUE(services::testing::events_until([&] { return !world.message().isEmpty(); }));
  EXPECT_EQ(world.message(), "Asset exported successfully to " + target);
  EXPECT_EQ(world.folder.read("out.exr"), "exr bytes");
  std::filesystem::remove(world.folder / "data/assets/sky/sky.exr");
  EXPECT_TRUE(page.exportTarget(0).isEmpty());  // a file gone meanwhile exports nothing
}

TEST_F(ManagerTest, imports_report_success_or_the_reason_and_list_what_was_added) {
  ManageEnvironmentController page(*world.files, *world.renderer);
  EXPECT_TRUE(page.entries().isEmpty());
  world.folder.write("picked/My Sky.hdr", "hdr");
  const QUrl file =
      QUrl::fromLocalFile(QString::fromStdString((world.folder / "picked/My Sky.hdr").string()));
  EXPECT_EQ(page.fileSuggestion(file), "My_Sky");
  EXPECT_TRUE(
      QCoro::waitFor(page.handleFileSelection((world.folder / "picked/My Sky.hdr"), "MySky")));
  EXPECT_EQ(world.message(), "File added successfully");
  ASSERT_EQ(page.assets().size(), 1u);
  EXPECT_EQ(page.assets()[0].name, "MySky");
  EXPECT_EQ(page.nameError("MySky"), "An asset with this name already exists");

  EXPECT_EQ(page.fileSuggestion(QUrl::fromLocalFile("/no/such/file.glb")), "");
  EXPECT_EQ(world.message(), "File added successfully");  // the error waits behind it
  world.folder.write("flat/textures/a.png", "");
  world.folder.write("flat/textures/b.gltf", "{}");
  EXPECT_EQ(page.folderSuggestion(
                QUrl::fromLocalFile(QString::fromStdString((world.folder / "flat").string()))),
            "");

  ASSERT_TRUE(write_archive(world.folder / "evil.zip", {{"../x.gltf", "{}"}},
                            test_support::ArchiveForm::Zip));
  EXPECT_FALSE(QCoro::waitFor(page.handleFileSelection(world.folder / "evil.zip", "evil")));
  EXPECT_EQ(page.assets().size(), 1u);
  EXPECT_FALSE(page.busy());
}

}  // namespace
}  // namespace app::features::environments
