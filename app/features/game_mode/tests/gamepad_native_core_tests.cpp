// The remote gamepad through the real libnative_core.so on the fake platform: datagrams on
// 127.0.0.1 become updates of the library's virtual pad.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QUdpSocket>

#include <QCoro/QCoroTask>

#include "app/features/game_mode/gamepad_controller.h"
#include "app/services/native/native_core_lib.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::game_mode {
namespace {

namespace fs = std::filesystem;

// The library's pad behind the bridge, with what each update answered.
class RecordingPad : public VirtualPad {
 public:
  explicit RecordingPad(std::shared_ptr<VirtualPad> pad) : pad_(std::move(pad)) {}
  QCoro::Task<GameModeResult<void>> connectXbox360() override {
    auto done = pad_->connectXbox360();
    co_return co_await std::move(done);
  }
  QCoro::Task<GameModeResult<void>> updateGamepad(PadState state) override {
    auto done = pad_->updateGamepad(state);
    auto result = co_await std::move(done);
    updates.push_back({state, result.has_value()});
    co_return result;
  }
  QCoro::Task<GameModeResult<bool>> isConnected() override {
    auto done = pad_->isConnected();
    co_return co_await std::move(done);
  }
  QCoro::Task<GameModeResult<void>> disconnect() override {
    auto done = pad_->disconnect();
    co_return co_await std::move(done);
  }
  std::vector<std::pair<PadState, bool>> updates;

 private:
  std::shared_ptr<VirtualPad> pad_;
};

TEST(GamepadOnNativeCore, a_loopback_datagram_reaches_the_librarys_virtual_pad) {
  test_support::TempFolder home;
  fs::create_directories(home.path() / "run");
  ::chmod((home.path() / "run").c_str(), 0700);
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (home.path() / "config").string());
  test_support::ScopedEnv data("XDG_DATA_HOME", (home.path() / "data").string());
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", (home.path() / "run").string());
  test_support::ScopedEnv platform("ORVELXR_PLATFORM", std::string("fake"));

  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
  auto library = services::native::locate_native_core(std::nullopt, program);
  ASSERT_TRUE(library.has_value()) << library.error().text;
  services::native::NativeCoreLib lib;
  auto loaded = QCoro::waitFor(lib.init_at(*library));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
  auto service = QCoro::waitFor(lib.api().vigem_service_new());
  ASSERT_TRUE(service.has_value()) << service.error().text;

  auto pad = std::make_shared<RecordingPad>(bridgedVirtualPad(lib.api(), *service));
  GamepadLinks links;
  links.pad = pad;
  links.driverVersion = []() -> QCoro::Task<std::optional<QString>> { co_return "fake"; };
  links.presentError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
  {
    GamepadController server(links);
    QCoro::waitFor(server._probeViGEmDriver(true));
    server.setHost(QStringLiteral("localhost"));
    for (int port = 47200; port < 47300 && !server.serverRunning(); ++port) {
      server.setPort(QString::number(port));
      QCoro::waitFor(server._listenToUdpGamepadInputs());
    }
    ASSERT_TRUE(server.serverRunning());

    QUdpSocket sender;
    const QByteArray report("\x00\x10\x80\x00\x00\x80\xff\x7f\x00\x00\x01\x00", 12);
    sender.writeDatagram(report, QHostAddress::LocalHost, server.boundPort());
    ASSERT_TRUE(test_support::eventually([&] {
      QCoreApplication::processEvents();
      return !pad->updates.empty();
    }));
    EXPECT_EQ(pad->updates[0].first, (PadState{0x1000, 0x80, 0, -32768, 32767, 0, 1}));
    EXPECT_TRUE(pad->updates[0].second) << "the library took the report";
    QCoro::waitFor(server._stopUdpGamepadServer());
    auto plugged = QCoro::waitFor(pad->isConnected());
    ASSERT_TRUE(plugged.has_value());
    EXPECT_FALSE(*plugged);
  }
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

}  // namespace
}  // namespace app::features::game_mode
