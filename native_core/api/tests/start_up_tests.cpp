// Start-up and logging, the log folder, the glasses display names and the driver helpers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "native_core/api/orvel_xr.h"
#include "native_core/api/run_as_admin.h"
#include "shared/common_kox/logging/init_logging.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/text_file.h"

namespace native_core::api {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using spdlog::level::level_enum;

using test_support::read_file;

fs::path fresh_folder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / fmt::format("{}_{}", name, getpid());
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(StartUp, init_app_logs_every_module_at_debug_into_the_log_folder_but_not_the_usb_library) {
  const fs::path data = fresh_folder("native_core_logs");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  unsetenv(common_kox::logging::kFilterVariable);
  const fs::path folder = data / "orvel_xr" / "logs";
  EXPECT_EQ(orvel_xr::get_log_path(), folder.string());
  // A link at the log's place is set aside, not followed: the file it names stays as it was.
  const fs::path other = data / "other.txt";
  std::ofstream(other) << "someone else's file\n";
  fs::permissions(other, fs::perms(0644));
  fs::create_directories(folder);
  fs::create_symlink(other, folder / "native_core.log");

  ::test_support::capture_stdout();
  orvel_xr::init_app();
  common_kox::logging::logger("native_core::api::services::socket_service")->info("ready");
  common_kox::logging::logger("native_core::bridge")->debug("decoded");
  common_kox::logging::logger(orvel_xr::kUsbLibraryLogger)->error("usb noise");
  common_kox::logging::logger("libusb::io")->error("more usb noise");
  const std::string console = ::test_support::captured_stdout();
  EXPECT_EQ(console.rfind("Logs will be saved to: " + folder.string() + "\n", 0), 0u) << console;
  EXPECT_NE(console.find("INFO: ready\n"), std::string::npos) << console;

  // Not named after the program: in the UI's process the app's own log is "orvelxr.log".
  const fs::path file = folder / "native_core.log";
  std::string log = read_file(file);
  EXPECT_NE(log.find("INFO: ready\n"), std::string::npos) << log;
  EXPECT_NE(log.find("DEBUG: decoded\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("usb noise"), std::string::npos) << log;
  EXPECT_EQ(read_file(other), "someone else's file\n");
  EXPECT_EQ(fs::status(other).permissions(), fs::perms(0644));
  EXPECT_TRUE(fs::is_symlink(folder / "native_core.log.bad"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

  orvel_xr::init_app();  // a second start keeps the first logger
  log = read_file(file);
  EXPECT_NE(log.find("ERROR: Failed to start logger: a logger is already installed\n"),
            std::string::npos)
      << log;
}

TEST(StartUp, level_filters_match_module_paths_by_prefix) {
  auto filter = common_kox::logging::parse_level_filter("debug,libusb=off");
  ASSERT_TRUE(filter.has_value());
  const std::pair<const char*, level_enum> cases[] = {
      {"native_core::api::orvel_xr", level_enum::debug},
      {"libusb", level_enum::off},
      {"libusb::io", level_enum::off},
      {"libusbx", level_enum::debug},
  };
  for (const auto& [name, level] : cases) EXPECT_EQ(filter->level_for(name), level) << name;
  EXPECT_EQ(filter->lowest(), level_enum::debug);

  auto nested = common_kox::logging::parse_level_filter("warn, a=trace, a::b=error");
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->level_for("a::b::c"), level_enum::err) << "the longest rule wins";
  EXPECT_EQ(nested->level_for("a::c"), level_enum::trace);
  EXPECT_EQ(nested->level_for("z"), level_enum::warn);
  for (const char* bad : {"loud", "a=loud", "=debug"}) {
    EXPECT_FALSE(common_kox::logging::parse_level_filter(bad).has_value()) << bad;
  }
}

TEST(StartUp, the_log_folder_follows_the_data_home) {
  setenv("XDG_DATA_HOME", "relative/folder", 1);  // not absolute: ignored
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(common_kox::logging::log_directory("orvel_xr"),
            "/home/someone/.local/share/orvel_xr/logs");
  setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(common_kox::logging::log_directory("orvel_xr"), "/data/orvel_xr/logs");
}

TEST(SystemQueries, the_known_monitor_names_are_the_same_28_every_time) {
  const auto names = orvel_xr::get_known_monitor_names();
  ASSERT_EQ(names.size(), 28u);
  EXPECT_EQ(names.front(), "VITURE");
  EXPECT_EQ(names[13], "SmartGlasses");
  EXPECT_EQ(names[19], "viture");
  EXPECT_EQ(names.back(), "inair");
  EXPECT_EQ(orvel_xr::get_known_monitor_names(), names);
}

std::string fixed_file_info(std::uint32_t struct_version, std::uint16_t major, std::uint16_t minor,
                            std::uint16_t build, std::uint16_t revision) {
  std::string block("\xBD\x04\xEF\xFE", 4);
  auto put = [&](std::uint32_t v) { block.append(reinterpret_cast<const char*>(&v), 4); };
  put(struct_version);
  put(static_cast<std::uint32_t>(major) << 16 | minor);
  put(static_cast<std::uint32_t>(build) << 16 | revision);
  put(0x00050006);  // the product version, not used
  return block;
}

TEST(SystemQueries, driver_versions_come_from_the_fixed_file_information) {
  const fs::path folder = fresh_folder("native_core_versions");
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return (folder / name).string();
  };
  const std::string driver = write(
      "ViGEmBus.sys", std::string("MZ\x90\0junk", 8) + fixed_file_info(0x00010000, 2, 1, 3, 4));
  EXPECT_EQ(run_as_admin::get_driver_version(driver), "2.1.3.4");
  const std::string decoy = write("decoy.sys", fixed_file_info(0x00020000, 9, 9, 9, 9) +
                                                   fixed_file_info(0x00010000, 1, 17, 0, 0));
  EXPECT_EQ(run_as_admin::get_driver_version(decoy), "1.17.0.0");
  EXPECT_EQ(run_as_admin::get_driver_version(write("plain.sys", "no version here")), std::nullopt);
  EXPECT_EQ(run_as_admin::get_driver_version((folder / "missing.sys").string()), std::nullopt);
}

TEST(SystemQueries, unsigned_drivers_load_unless_enforcement_is_on_without_test_signing) {
  EXPECT_TRUE(run_as_admin::test_signing_from_options(0));
  EXPECT_TRUE(run_as_admin::test_signing_from_options(3));
  EXPECT_TRUE(run_as_admin::test_signing_from_options(2));
  EXPECT_FALSE(run_as_admin::test_signing_from_options(1));
  EXPECT_FALSE(run_as_admin::test_signing_from_options(5));
  (void)run_as_admin::is_test_signing_enabled();  // answers on any kernel
}

// A folder that only root can change, with an elevation stand-in that records its arguments.
class Elevation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder only root can change";
    folder = fs::path("/run") / fmt::format("native_core_elevation_{}", getpid());
    std::error_code error;
    fs::remove_all(folder, error);
    if (!fs::create_directory(folder, error)) GTEST_SKIP() << "cannot create " << folder;
    chmod(folder.c_str(), 0755);
    for (fs::path at = folder.parent_path();; at = at.parent_path()) {
      struct stat info {};
      if (stat(at.c_str(), &info) != 0 || info.st_uid != 0 || (info.st_mode & 022) != 0) {
        GTEST_SKIP() << at << " is not root's alone";
      }
      if (at == at.root_path()) break;
    }
    elevator = write_script(
        "elevate",
        "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"" + (folder / "ran").string() + "\"\n",
        0755);
    installer = write_script("install.sh", "#!/bin/sh\n", 0755);
  }
  void TearDown() override {
    std::error_code error;
    if (!folder.empty()) fs::remove_all(folder, error);
  }

  std::string write_script(const char* name, const std::string& text, mode_t mode) {
    const fs::path path = folder / name;
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path.string();
  }

  std::string wait_for_run() {
    for (int i = 0; i < 200 && !fs::exists(folder / "ran"); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(20ms);
    return read_file(folder / "ran");
  }

  fs::path folder;
  std::string elevator;
  std::string installer;
};

TEST_F(Elevation, a_file_only_root_can_change_is_started_through_the_elevator) {
  auto started =
      run_as_admin::run_elevated(elevator, "install.sh", "--quiet  now", folder.string());
  ASSERT_TRUE(started.has_value()) << started.error().text;
  EXPECT_EQ(wait_for_run(), folder.string() + "\n" + installer + "\n--quiet\nnow\n");
}

TEST_F(Elevation, files_others_could_change_or_that_are_missing_are_refused) {
  const std::string open_script = write_script("open.sh", "#!/bin/sh\n", 0777);
  const std::string cases[] = {open_script, (folder / "missing.sh").string(), "/tmp"};
  for (const std::string& file : cases) {
    auto refused = run_as_admin::run_elevated(elevator, file, std::nullopt, folder.string());
    ASSERT_FALSE(refused.has_value()) << file;
    EXPECT_EQ(refused.error().text, run_as_admin::kLaunchFailed);
  }
  auto no_elevator = run_as_admin::run_elevated((folder / "no-such-elevator").string(), installer,
                                                {}, folder.string());
  EXPECT_FALSE(no_elevator.has_value());
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(folder / "ran"));
}

TEST(ElevationRefusal, a_file_in_a_folder_everyone_can_write_is_refused) {
  const fs::path open_folder = fresh_folder("native_core_open_folder");  // below the temp folder
  const fs::path script = open_folder / "install.sh";
  std::ofstream(script) << "#!/bin/sh\n";
  chmod(script.c_str(), 0755);
  auto refused = run_as_admin::run_as_admin(script.string(), std::nullopt, open_folder.string());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, platform::ErrorKind::Refused);
  EXPECT_EQ(refused.error().text, "Failed to launch process with admin privileges");
}

}  // namespace
}  // namespace native_core::api
