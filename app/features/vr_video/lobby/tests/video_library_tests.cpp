#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/features/vr_video/lobby/video_library_service.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video::lobby {
namespace {

namespace fs = std::filesystem;
using testing::run;

void write(const fs::path& path, std::size_t bytes = 3) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << std::string(bytes, 'x');
}

void set_time(const fs::path& path, int seconds_after_2020) {
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 4);
  fs::last_write_time(path, base + std::chrono::seconds(seconds_after_2020));
}

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

class VideoLibraryTest : public ::testing::Test {
 protected:
  QStringList titles(const std::vector<VrVideoItem>& items) {
    QStringList out;
    for (const auto& item : items) out << item.title;
    return out;
  }
  test_support::TempFolder folder;
  fs::path support = folder / "support";
  fs::path videos = folder / "videos";
};

TEST(VideoCacheKey, is_the_31_bit_hash_of_the_path_and_the_size) {
  // The hash of "" is the offset basis with its top bit cleared only after a character.
  EXPECT_EQ(video_cache_key("", std::nullopt), "811c9dc5_0");
  std::uint32_t h = 0x811C9DC5u;
  for (char c : std::string("/v/a.mp4"))
    h = ((h ^ static_cast<unsigned char>(c)) * 16777619u) & 0x7FFFFFFFu;
  EXPECT_EQ(video_cache_key("/v/a.mp4", 12), QString::number(h, 16) + "_12");
  EXPECT_LT(QString::number(h, 16).size(), 9);
}

TEST_F(VideoLibraryTest, finds_videos_by_extension_newest_first_each_once) {
  write(videos / "old.mp4");
  write(videos / "sub" / "Movie.SBS.180.MKV");
  write(videos / "sub" / "deeper" / "new.webm");
  write(videos / "clip.mpg");
  write(videos / "disc.m2ts");
  write(videos / "noext");
  write(videos / ".mp4");
  fs::create_directories(videos / "dir.mp4");
  fs::create_symlink(videos / "old.mp4", videos / "link.mp4");
  fs::create_directory_symlink(videos / "sub", videos / "linked_dir");
  set_time(videos / "old.mp4", 10);
  set_time(videos / "sub" / "Movie.SBS.180.MKV", 20);
  set_time(videos / "sub" / "deeper" / "new.webm", 30);

  VrVideoLibraryService library(q(support));
  const QStringList folders{q(videos), q(videos / "sub"), q(folder / "missing")};
  auto items = run(library.scanFolders(folders));
  EXPECT_EQ(titles(items), (QStringList{"new", "Movie.SBS.180", "old"}));
  for (const auto& item : items) EXPECT_EQ(item.folder, q(videos));
  EXPECT_EQ(items[1].stereo, StereoLayout::leftRight);
  EXPECT_EQ(items[1].coverage, SphereCoverage::half);
  EXPECT_EQ(items[2].sizeBytes, 3);
  EXPECT_TRUE(fs::is_directory(support / "vr_video_thumbs"));
}

TEST_F(VideoLibraryTest, the_cache_gives_thumbnails_and_durations) {
  write(videos / "a.mp4", 5);
  write(videos / "b.mp4", 6);
  const QString a = q(videos / "a.mp4");
  const QString b = q(videos / "b.mp4");
  write(support / "vr_video_thumbs" / (video_cache_key(a, 5) + ".jpg").toStdString());
  std::ofstream(support / "vr_video_thumbs" / "durations.json")
      << R"({")" << video_cache_key(a, 5).toStdString() << R"(":1500.7,"other":3})";
  VrVideoLibraryService library(q(support));
  auto items = run(library.scanFolders({q(videos)}));
  ASSERT_EQ(items.size(), 2u);
  const auto& with_cache = items[0].path == a ? items[0] : items[1];
  const auto& without = items[0].path == b ? items[0] : items[1];
  EXPECT_EQ(with_cache.durationMs, 1500);
  EXPECT_TRUE(with_cache.thumbnailPath);
  EXPECT_EQ(without.durationMs, std::nullopt);
  EXPECT_EQ(without.thumbnailPath, std::nullopt);
}

TEST_F(VideoLibraryTest, a_cache_of_the_wrong_shape_is_ignored_and_an_empty_list_still_reads_it) {
  write(videos / "a.mp4", 5);
  fs::create_directories(support / "vr_video_thumbs");
  for (const char* text : {"[1,2]", "{broken", R"({"k":"text"})"}) {
    std::ofstream(support / "vr_video_thumbs" / "durations.json") << text;
    VrVideoLibraryService library(q(support));
    EXPECT_TRUE(run(library.scanFolders({})).empty());
    auto items = run(library.scanFolders({q(videos)}));
    ASSERT_EQ(items.size(), 1u) << text;
    EXPECT_EQ(items[0].durationMs, std::nullopt) << text;
  }
}

TEST_F(VideoLibraryTest, without_a_cache_folder_the_videos_are_still_listed) {
  write(videos / "a.mp4", 5);
  write(support);  // a file where the cache folder's parent should be
  for (const QString& supportFolder : {QString(), q(support)}) {
    VrVideoLibraryService library(supportFolder);
    auto items = run(library.scanFolders({q(videos)}));
    ASSERT_EQ(items.size(), 1u) << supportFolder.toStdString();
    EXPECT_EQ(items[0].sizeBytes, 5) << supportFolder.toStdString();
    EXPECT_EQ(items[0].thumbnailPath, std::nullopt) << supportFolder.toStdString();
  }
}

}  // namespace
}  // namespace app::features::vr_video::lobby
