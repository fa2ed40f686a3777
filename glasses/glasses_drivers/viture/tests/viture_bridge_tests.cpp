// The VITURE helper-process driver: the frames and messages of the helper protocol, and the
// driver against a fake helper program that starts, answers, fails, stalls or dies.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/fusion_command_codec.h"
#include "glasses/glasses_drivers/tests/test_support.h"
#include "glasses/glasses_drivers/viture/tests/viture_test_support.h"
#include "glasses/glasses_drivers/viture/viture_bridge_client.h"
#include "glasses/glasses_drivers/viture/viture_bridge_protocol.h"

namespace glasses_drivers::viture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ar_driver_utils::FusionCommand;
using test_support::ScopedEnv;
using test_support::TempFolder;
namespace fs = std::filesystem;
namespace fc = ar_driver_utils::fusion_command;

// Both ends of a local stream.
struct Pair {
  Pair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
  ~Pair() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void write(const Bytes& b) {
    ASSERT_EQ(::send(fds[1], b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size()));
  }
  int fds[2];
};

Bytes payload_of(const BridgeEvent& m) {
  Bytes out;
  write_bridge_event(m, out);
  return out;
}

TEST(VitureBridgeProtocol, message_sizes_and_round_trips) {
  const auto none = payload_of(bridge_event::InitSuccess{0x1141, std::nullopt, std::nullopt});
  EXPECT_EQ(none, (Bytes{0, 0, 0, 0, 0x41, 0x11, 0, 0}));
  glasses_event::AccGyro bare{{1, 2, 3}, {4, 5, 6}, std::nullopt, 7, std::nullopt};
  glasses_event::AccGyro full{{1, 2, 3}, {4, 5, 6}, Vec3{0, 0, 1}, 7, Vec3{1, 1, 1}};
  EXPECT_EQ(payload_of(bridge_event::Event{bare}).size(), 42u);
  EXPECT_EQ(payload_of(bridge_event::Event{full}).size(), 66u);
  EXPECT_EQ(encode_fusion_command(FusionCommand(fc::ResetPose{std::nullopt})).size(), 5u);
  EXPECT_EQ(encode_fusion_command(FusionCommand(fc::ResetPose{std::array<float, 7>{}})).size(),
            33u);

  const BridgeEvent messages[] = {
      bridge_event::InitSuccess{4401, VitureModel::LumaPro, std::string("SN")},
      bridge_event::InitError{"why"},
      bridge_event::Event{full},
      bridge_event::Pong{},
  };
  for (const auto& m : messages) {
    auto bytes = payload_of(m);
    bytes.push_back(0xEE);  // left-over bytes are ignored
    auto decoded = decode_bridge_event(bytes);
    ASSERT_TRUE(decoded) << debug_form(m);
    EXPECT_EQ(*decoded, m);
  }
  EXPECT_EQ(debug_form(messages[0]),
            "InitSuccess { product_id: 4401, model: Some(LumaPro), serial: Some(\"SN\") }");
}

TEST(VitureBridgeProtocol, rejections_name_what_is_wrong) {
  const std::pair<Bytes, std::string> cases[] = {
      {{4, 0, 0, 0}, "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {{0, 0, 0, 0, 1, 0, 1, 10, 0, 0, 0, 0},
       "invalid value: integer `10`, expected variant index 0 <= i < 10"},
      {{2, 0, 0, 0, 9, 0, 0, 0}, "invalid value: integer `9`, expected variant index 0 <= i < 9"},
  };
  for (const auto& [bytes, text] : cases) {
    auto decoded = decode_bridge_event(bytes);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().text, text);
  }
  EXPECT_FALSE(decode_bridge_event(Bytes{2, 0, 0, 0, 8, 0, 0, 0, 2, 0}));  // truth byte 2
  EXPECT_FALSE(decode_bridge_event(Bytes{0, 0, 0, 0, 1}));                 // ends early
  EXPECT_FALSE(decode_bridge_event(Bytes{}));
}

TEST(VitureBridgeProtocol, frames_up_to_the_limit_are_read) {
  Pair pair;
  Bytes header = {0x00, 0x00, 0xA0, 0x00};  // exactly 10,485,760
  std::thread writer([&] {
    pair.write(header);
    pair.write(Bytes(10'485'760, 0));
  });
  auto frame = read_frame(pair.fds[0], std::nullopt, {});
  writer.join();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), 10'485'760u);

  pair.write({0x01, 0x00, 0xA0, 0x00, 0x03, 0, 0, 0});
  auto refused = read_frame(pair.fds[0], std::nullopt, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Packet too large: 10485761 bytes");

  Pair commands;
  ASSERT_TRUE(write_bridge_command(commands.fds[1], FusionCommand(fc::Shutdown{})));
  Bytes shutdown(8);
  ASSERT_EQ(::recv(commands.fds[0], shutdown.data(), 8, 0), 8);
  EXPECT_EQ(shutdown, (Bytes{0x04, 0, 0, 0, 0x03, 0, 0, 0}));

  Pair quiet;
  const auto start = std::chrono::steady_clock::now();
  auto timed_out = read_frame(quiet.fds[0], start + std::chrono::milliseconds(150), {});
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().kind, StreamError::Kind::TimedOut);
}

class VitureBridge : public ::testing::Test {
 protected:
  VitureBridge()
      : runtime_env_("XDG_RUNTIME_DIR", runtime_.path()),
        helper_env_("VITURE_BRIDGE_PATH", test_support::fake_helper_path()),
        record_env_("FAKE_VITURE_HELPER_RECORD", (record_ / "record").string()) {
    options_.program_folder = empty_.path();
    options_.connect_timeout = std::chrono::milliseconds(3000);
  }

  DriverResult<VitureDriverPtr> start(const std::string& script,
                                      std::optional<std::uint16_t> product = 0x1141,
                                      std::optional<ar_driver_utils::VitureConfig> config = {}) {
    ScopedEnv env("FAKE_VITURE_HELPER_SCRIPT", script);
    return create_viture_bridge_client(product, std::move(config), options_);
  }

  // The helper's record lines, waiting until there are at least `count`.
  std::vector<std::string> record(std::size_t count = 1) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      lines.clear();
      std::ifstream in((record_ / "record").string());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }

  pid_t helper_pid() {
    const auto lines = record(2);
    return lines.size() >= 2 ? std::stoi(lines[1].substr(4)) : -1;
  }

  static DriverResult<GlassesEvent> next(VitureDriverPtr& d) { return d->read_event().wait(); }

  TempFolder runtime_, record_, empty_;
  ScopedEnv runtime_env_, helper_env_, record_env_;
  VitureBridgeOptions options_;
};

TEST_F(VitureBridge, starts_the_helper_relays_its_events_and_sends_pose_resets) {
  ar_driver_utils::VitureConfig config{true, false, std::string("/opt/viture/libglasses.so"), false,
                                       std::nullopt};
  auto driver = start("ok", 0x1141, config);
  ASSERT_TRUE(driver) << driver.error().display();
  const auto lines = record(2);
  const std::string stem_prefix = runtime_.path().string() + "/viture_bridge_" +
                                  std::to_string(::getpid()) + "_" + std::to_string(::getpid()) +
                                  "_";
  EXPECT_EQ(lines[0].rfind("--socket " + stem_prefix, 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" --product-id 4417 --sdk-path /opt/viture/libglasses.so"),
            std::string::npos);
  EXPECT_EQ((*driver)->serial_number(), std::string("SN-42"));
  // The sockets are gone once both connections are taken.
  EXPECT_TRUE(fs::is_empty(runtime_.path()));

  EXPECT_EQ(*next(*driver), GlassesEvent(glasses_event::Quat{0.5f, 0, 0, 0, std::nullopt}));
  EXPECT_EQ(*next(*driver), GlassesEvent(glasses_event::Quat{0.25f, 0, 0, 0, std::nullopt}));
  EXPECT_TRUE(next(*driver).error().is<driver_error::PacketTimeout>());
  EXPECT_TRUE((*driver)
                  ->apply_setting(ar_driver_utils::glass_setting::Volume{1})
                  .wait()
                  .error()
                  .is<driver_error::NotImplemented>());
  EXPECT_TRUE((*driver)
                  ->read_setting(ar_driver_utils::GlassSettingKind::Volume)
                  .wait()
                  .error()
                  .is<driver_error::NotImplemented>());

  (*driver)->reset_pose(std::nullopt);
  const auto after = record(3);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[2], "command 0500000000");

  const pid_t pid = helper_pid();
  driver->reset();
  EXPECT_EQ(::kill(pid, 0), -1);  // ended and collected
}

TEST_F(VitureBridge, handshake_failures_end_the_helper) {
  const std::pair<std::string, std::string> cases[] = {
      {"init_error", "Viture bridge reported initialization error: no glasses"},
      {"pong", "Unexpected initial message from bridge: Pong"},
      {"die", "Failed accepting events connection: the helper process exited"},
  };
  for (const auto& [script, text] : cases) {
    fs::remove((record_ / "record").string());
    auto driver = start(script);
    ASSERT_FALSE(driver) << script;
    EXPECT_EQ(driver.error().display(), text);
    EXPECT_TRUE(fs::is_empty(runtime_.path())) << script;
    if (script != "die") {
      EXPECT_EQ(::kill(helper_pid(), 0), -1) << script;
    }
  }
}

TEST_F(VitureBridge, a_stalled_helper_is_given_up_after_the_bound) {
  options_.connect_timeout = std::chrono::milliseconds(300);
  const auto begin = std::chrono::steady_clock::now();
  auto driver = start("stall", std::nullopt);
  ASSERT_FALSE(driver);
  EXPECT_EQ(driver.error().display(), "Handshake failed with bridge: timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  const auto lines = record(2);
  EXPECT_EQ(lines[0].find("--product-id"), std::string::npos);
  EXPECT_EQ(lines[0].find("--sdk-path"), std::string::npos);  // nothing found to pass
  EXPECT_EQ(::kill(helper_pid(), 0), -1);
}

TEST_F(VitureBridge, a_helper_that_fails_or_ends_later_delivers_what_came_then_disconnects) {
  ::test_support::LogCapture log({"glasses_drivers::viture::viture_bridge::viture_bridge_client"});
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"late_error", "lost glasses"}, {"exit", std::nullopt}, {"oversized", std::nullopt}};
  for (const auto& [script, error] : cases) {
    fs::remove((record_ / "record").string());
    auto driver = start(script);
    ASSERT_TRUE(driver) << driver.error().display();
    EXPECT_EQ(*next(*driver), GlassesEvent(glasses_event::Quat{0.5f, 0, 0, 0, std::nullopt}));
    if (error) {
      EXPECT_EQ(next(*driver).error(), DriverError(driver_error::OtherString{*error}));
    }
    auto gone = next(*driver);
    for (int i = 0; i < 20 && gone.error().is<driver_error::PacketTimeout>(); ++i)
      gone = next(*driver);
    EXPECT_EQ(gone.error().display(), "Viture bridge disconnected") << script;
    EXPECT_EQ(next(*driver).error().display(), "Viture bridge disconnected");
  }
  const auto lines = log.lines_by_logger();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "glasses_drivers::viture::viture_bridge::viture_bridge_client|info|Bridge "
                      "event socket closed: Packet too large: 10485761 bytes"),
            lines.end());
}

TEST_F(VitureBridge, only_trusted_programs_and_private_folders_are_used) {
  TempFolder program;
  fs::create_directory((program / "bin").string());
  fs::copy_file(test_support::fake_helper_path(), (program / "bin/viture_bridge_x64").string());
  fs::copy_file(test_support::fake_helper_path(), (program / "viture_bridge_x64").string());
  const auto canonical = [](const std::string& p) { return fs::canonical(p).string(); };
  {
    ScopedEnv folder("VITURE_BRIDGE_PATH", program.path());  // a folder: ignored
    EXPECT_EQ(find_bridge_executable(program.path()),
              canonical((program / "viture_bridge_x64").string()));
  }
  {
    ScopedEnv relative("VITURE_BRIDGE_PATH", "viture_bridge_x64");  // never the working folder
    ::chmod((program / "viture_bridge_x64").string().c_str(),
            0777);  // refused: others can write it
    EXPECT_EQ(find_bridge_executable(program.path()),
              canonical((program / "bin/viture_bridge_x64").string()));
  }
  {
    ScopedEnv unset("VITURE_BRIDGE_PATH", std::nullopt);
    EXPECT_EQ(find_bridge_executable(empty_.path()), std::nullopt);
    auto driver = start("ok");
    ASSERT_FALSE(driver);
    EXPECT_EQ(driver.error().display().rfind("viture_bridge_x64 executable not found.", 0), 0u);
  }
  ::chmod(runtime_.path().c_str(), 0755);
  auto shared = start("ok");
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error().display(), "Failed to build events socket name: the folder " +
                                          runtime_.path().string() +
                                          " is not a private folder of this user");
}

}  // namespace
}  // namespace glasses_drivers::viture
