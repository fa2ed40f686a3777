// The AR space started over an applications folder that a hostile user filled: icons that take
// minutes to draw, folder links back into the folder, and a FIFO and a device named as icons.
// The space comes up as usual, the catalog lists the other entries with their own icons, and
// SIGTERM ends the program at once.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shared/icon_cache/icon_cache.h"
#include "shared/test_support/child_process.h"

namespace xr_stage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;

// Each of these takes librsvg many seconds to draw.
std::string slow_svg(int variant) {
  std::string svg =
      fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256"><!-- {} -->)"
                  R"(<filter id="f"><feMorphology operator="dilate" radius="1000"/></filter>)",
                  variant);
  for (int i = 0; i < 50; ++i) {
    svg += fmt::format(R"svg(<rect x="{}" y="{}" width="200" height="200" filter="url(#f)"/>)svg",
                       i, i);
  }
  return svg + "</svg>";
}

class HostileAppsProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto box =
        test_support::make_sandbox("orvelxr-hostile-apps-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = std::move(box.dir);
    env_ = std::move(box.env);
    env_["XDG_DATA_HOME"] = (dir_ / "data").string();
    env_["XDG_DATA_DIRS"] = (dir_ / "none").string();
    env_["XDG_CACHE_HOME"] = (dir_ / "cache").string();
    env_["LC_ALL"] = "C";

    const fs::path apps = dir_ / "data/applications";
    const fs::path icons = dir_ / "icons";
    fs::create_directories(apps);
    fs::create_directories(icons);
    const auto entry = [&](const std::string& name, const std::string& icon) {
      std::ofstream(apps / (name + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=/bin/sh -c " << name
          << "\nIcon=" << icon << "\n";
    };
    // Two good icons: a PNG and an SVG.
    const std::vector<std::uint8_t> red{255, 0, 0, 255};
    auto png = icon_cache::store_icon("red", icons.string(), 1, 1, red);
    ASSERT_TRUE(png);
    good_icons_ = {*png, (icons / "green.svg").string()};
    std::ofstream(good_icons_[1]) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" )"
                                  << R"(height="8"><rect width="8" height="8" fill="#0f0"/></svg>)";
    entry("Alpha", good_icons_[0]);
    entry("Beta", good_icons_[1]);
    // Slow icons, each its own file so that no cached drawing is shared.
    for (int i = 0; i < kSlowIcons; ++i) {
      const auto path = icons / fmt::format("slow{}.svg", i);
      std::ofstream(path) << slow_svg(i);
      entry(fmt::format("Slow{}", i), path.string());
    }
    ASSERT_EQ(::mkfifo((icons / "fifo.png").c_str(), 0600), 0);
    entry("Fifo", (icons / "fifo.png").string());
    fs::create_symlink("/dev/zero", icons / "zero.png");
    entry("Zero", (icons / "zero.png").string());
    fs::create_directory_symlink(".", apps / "loop");
    fs::create_directory_symlink(apps, apps / "again");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static constexpr int kSlowIcons = 5;
  fs::path dir_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> good_icons_;
};

TEST_F(HostileAppsProcessTest, the_space_starts_lists_the_other_apps_and_ends_on_sigterm) {
  {
    ChildProcess p(XR_STAGE_BINARY, {}, env_);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for_output("Pipelines is ready", 60s)) << p.out() << p.err();
    // Every entry once, although the folder is reachable by three paths.
    const std::string listed = fmt::format("discovered {} desktop applications", 4 + kSlowIcons);
    ASSERT_TRUE(p.wait_for_error(listed, 90s)) << p.out() << p.err();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(10s), std::optional<int>(0)) << p.out() << p.err();
  }
  // The good icons were drawn into the cache, each under its own file.
  const fs::path cache = dir_ / "cache/orvel_xr/orvel_app_icons_v2";
  for (const auto& icon : good_icons_) {
    EXPECT_TRUE(icon_cache::read_png((cache / icon_cache::icon_file_name(icon)).string())) << icon;
  }

  // While the slow icons are still being tried, SIGTERM ends the run at once.
  fs::remove_all(dir_ / "cache");
  ChildProcess p(XR_STAGE_BINARY, {}, env_);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for_output("Pipelines is ready", 60s)) << p.out() << p.err();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(5s), std::optional<int>(0)) << p.out() << p.err();
}

}  // namespace
}  // namespace xr_stage
