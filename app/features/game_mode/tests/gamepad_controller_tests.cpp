#include "app/features/game_mode/gamepad_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include "app/services/native/testing/fake_native_core_api.h"
#include "shared/test_support/eventually.h"

namespace app::features::game_mode {
namespace {

using services::native::VigemServiceHandle;
using services::native::VigemServiceTag;
using services::native::testing::FakeNativeCoreApi;

// Waits with the event loop running, so that datagrams and replies arrive.
bool eventually(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(GamepadHosts, host_texts_give_their_bind_address) {
  const std::pair<const char*, std::optional<QHostAddress>> cases[] = {
      {" ANY ", QHostAddress(QHostAddress::AnyIPv4)},
      {"", QHostAddress(QHostAddress::AnyIPv4)},
      {"*", QHostAddress(QHostAddress::AnyIPv4)},
      {"LocalHost", QHostAddress(QHostAddress::LocalHost)},
      {"192.168.4.7", QHostAddress("192.168.4.7")},
      {" ::1 ", QHostAddress("::1")},
      {"my-pc", std::nullopt},
      {"1.2.3", std::nullopt},
  };
  for (const auto& [text, address] : cases) {
    EXPECT_EQ(_parseUdpBindHost(QString::fromLatin1(text)), address) << text;
  }
  EXPECT_EQ(_firstLanIPv4({QHostAddress("fe80::1"), QHostAddress("169.254.3.3"),
                           QHostAddress("127.0.0.1"), QHostAddress("10.1.2.3"),
                           QHostAddress("192.168.1.9")}),
            QHostAddress("10.1.2.3"));
  EXPECT_FALSE(_firstLanIPv4({QHostAddress("fe80::1")}));
}

class Gamepad : public ::testing::Test {
 protected:
  Gamepad() {
    api_.answer_value<bool>("vigem_service_is_connected", true);
    handle_ = api_.make_handle<VigemServiceTag>();
  }
  GamepadLinks links(std::optional<QString> version = QStringLiteral("uinput")) {
    GamepadLinks l;
    l.pad = bridgedVirtualPad(api_, handle_);
    l.driverVersion = [version]() -> QCoro::Task<std::optional<QString>> { co_return version; };
    l.installerAvailable = [this] { return installer_; };
    l.runInstaller = [this]() -> QCoro::Task<GameModeResult<void>> {
      ++installs_;
      co_return GameModeResult<void>{};
    };
    l.addresses = [this] { return addresses_; };
    l.presentError = [this](const QString& text) { errors_.push_back(text); };
    return l;
  }
  void TearDown() override {
    pads_.clear();
    // The unplugs the screens asked for on their way out answer on the event loop.
    test_support::eventually(
        [] {
          QCoreApplication::processEvents();
          return false;
        },
        std::chrono::milliseconds(50));
  }
  GamepadController* ready_server(std::optional<QString> version = "uinput") {
    auto* pad = pads_.emplace_back(std::make_unique<GamepadController>(links(version))).get();
    pad->setPort(QStringLiteral("0"));
    QCoro::waitFor(pad->_probeViGEmDriver(true));
    return pad;
  }
  /// Starts on 127.0.0.1 with a free port picked by the system.
  GamepadController* running_server() {
    auto* pad = ready_server();
    pad->setHost(QStringLiteral("127.0.0.1"));
    for (int port = 47000; port < 47100 && !pad->serverRunning(); ++port) {
      errors_.clear();
      pad->setPort(QString::number(port));
      QCoro::waitFor(pad->_listenToUdpGamepadInputs());
    }
    EXPECT_TRUE(pad->serverRunning());
    return pad;
  }
  void send(const GamepadController& pad, const QByteArray& data,
            const QHostAddress& from = QHostAddress::LocalHost) {
    if (!senders_.contains(from.toString())) {
      auto* socket = new QUdpSocket(&owner_);
      socket->bind(from, 0);
      senders_.insert(from.toString(), socket);
    }
    senders_[from.toString()]->writeDatagram(data, QHostAddress::LocalHost, pad.boundPort());
  }
  std::vector<PadState> updates() const {
    std::vector<PadState> out;
    for (const auto& [h, state] :
         api_.args_of<VigemServiceHandle, PadState>("vigem_service_update_gamepad")) {
      out.push_back(state);
    }
    return out;
  }

  FakeNativeCoreApi api_;
  VigemServiceHandle handle_;
  QList<QHostAddress> addresses_;
  bool installer_ = true;
  int installs_ = 0;
  std::vector<QString> errors_;
  QObject owner_;
  QHash<QString, QUdpSocket*> senders_;
  std::vector<std::unique_ptr<GamepadController>> pads_;
};

TEST_F(Gamepad, a_datagram_on_loopback_reaches_the_pad_as_it_was_sent) {
  auto pad = running_server();
  EXPECT_EQ(api_.calls_named("vigem_service_connect_xbox360"), 1);
  send(*pad, bytes({0x04, 0x00, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}));
  ASSERT_TRUE(eventually([&] { return updates().size() == 1; }));
  EXPECT_EQ(updates()[0], (PadState{4, 255, 0, -32768, 32767, 0, 1}));

  send(*pad, bytes({1, 0, 2, 3, 4, 0, 5, 0, 6, 0, 7}));  // 11 bytes: nothing
  QByteArray twenty = bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0});
  twenty.append(8, '\x7f');
  send(*pad, twenty);
  ASSERT_TRUE(eventually([&] { return updates().size() == 2; }));
  EXPECT_EQ(updates()[1], (PadState{2, 0, 0, 0, 0, 0, 9}));
}

TEST_F(Gamepad, only_the_first_sender_drives_the_pad_until_the_server_stops) {
  auto pad = running_server();
  send(*pad, bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(eventually([&] { return updates().size() == 1; }));
  EXPECT_EQ(pad->lockedSender(), QHostAddress(QHostAddress::LocalHost));
  send(*pad, bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), QHostAddress("127.0.0.2"));
  send(*pad, bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(eventually([&] { return updates().size() == 2; }));
  EXPECT_EQ(updates()[1].buttons, 3);
  QCoro::waitFor(pad->_stopUdpGamepadServer());
  EXPECT_FALSE(pad->lockedSender());
}

TEST_F(Gamepad, a_flood_keeps_one_update_in_flight_and_ends_with_the_newest_state) {
  api_.delay = std::chrono::milliseconds(30);
  auto pad = running_server();
  for (int i = 1; i <= 40; ++i) send(*pad, bytes({i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(eventually([&] { return !updates().empty() && updates().back().buttons == 40; }));
  EXPECT_LT(updates().size(), 20u);
}

TEST_F(Gamepad, bad_host_and_port_texts_start_nothing) {
  auto pad = ready_server();
  const std::pair<const char*, const char*> cases[] = {
      {"my-pc", "5000"},    {"127.0.0.1", "0"}, {"127.0.0.1", "65536"},
      {"127.0.0.1", "abc"}, {"127.0.0.1", ""},
  };
  for (const auto& [host, port] : cases) {
    pad->setHost(QString::fromLatin1(host));
    pad->setPort(QString::fromLatin1(port));
    QCoro::waitFor(pad->_listenToUdpGamepadInputs());
    EXPECT_FALSE(pad->hasSocket()) << host << ":" << port;
  }
  EXPECT_EQ(errors_,
            (std::vector<QString>{
                "Invalid host. Use an IPv4 address or 0.0.0.0 for all interfaces.",
                "Port must be a number from 1 to 65535", "Port must be a number from 1 to 65535",
                "Port must be a number from 1 to 65535", "Port must be a number from 1 to 65535"}));
  EXPECT_EQ(api_.calls_named("vigem_service_connect_xbox360"), 0);
}

TEST_F(Gamepad, failures_to_bind_or_plug_leave_the_server_stopped_without_a_socket) {
  auto pad = ready_server();
  pad->setHost(QStringLiteral("192.0.2.77"));  // no interface of this machine has it
  pad->setPort(QStringLiteral(" 5000 "));
  QCoro::waitFor(pad->_listenToUdpGamepadInputs());
  EXPECT_FALSE(pad->hasSocket());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].startsWith("Could not start UDP gamepad server or plug controller: "));

  api_.fail<void>("vigem_service_connect_xbox360",
                  {services::native::NativeErrorKind::Call, "ViGEm connect failed: no bus"});
  pad->setHost(QStringLiteral("localhost"));
  pad->setPort(QStringLiteral("47123"));
  QCoro::waitFor(pad->_listenToUdpGamepadInputs());
  EXPECT_FALSE(pad->hasSocket());
  EXPECT_FALSE(pad->serverRunning());
  EXPECT_EQ(errors_.back().toStdString(),
            "Could not start UDP gamepad server or plug controller: ViGEm connect failed: no bus");
}

TEST_F(Gamepad, leaving_closes_the_socket_and_asks_for_the_unplug) {
  auto pad = running_server();
  EXPECT_TRUE(pad->hasSocket());
  pads_.clear();
  ASSERT_TRUE(eventually([&] { return api_.calls_named("vigem_service_disconnect") == 1; }));
}

TEST_F(Gamepad, without_a_driver_the_install_body_shows_and_nothing_starts) {
  auto pad = ready_server(std::nullopt);
  EXPECT_EQ(pad->gate(), "installRequired");
  QCoro::waitFor(pad->_listenToUdpGamepadInputs());
  EXPECT_FALSE(pad->hasSocket());
  QCoro::waitFor(pad->_launchViGemDriverManager());
  EXPECT_EQ(installs_, 1);
  installer_ = false;
  QCoro::waitFor(pad->_launchViGemDriverManager());
  EXPECT_EQ(errors_.back(), "ViGEm installer was not found. Please install ViGEmBus manually.");
}

TEST_F(Gamepad, the_lan_address_replaces_only_a_default_host) {
  addresses_ = {QHostAddress("fe80::2"), QHostAddress("192.168.1.40")};
  auto* pad = ready_server();
  pad->_prefillUdpHostWithLanAddress();
  EXPECT_EQ(pad->host(), "192.168.1.40");
  pad->setHost(QStringLiteral("10.0.0.5"));
  addresses_ = {QHostAddress("192.168.1.41")};
  pad->_prefillUdpHostWithLanAddress();
  EXPECT_EQ(pad->host(), "10.0.0.5");
}

}  // namespace
}  // namespace app::features::game_mode
