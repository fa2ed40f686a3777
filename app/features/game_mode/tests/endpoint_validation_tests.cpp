#include "app/features/game_mode/endpoint_validation.h"

#include <gtest/gtest.h>

namespace app::features::game_mode {
namespace {

using services::MouseEventHandlerConfig;
using services::NetworkProtocolConfig;

std::string key(const std::optional<QString>& message) {
  return message ? message->toStdString() : "valid";
}

TEST(EndpointForm, hosts_and_ports_are_checked_as_the_editor_says) {
  const std::pair<const char*, const char*> hosts[] = {
      {"127.0.0.1", "valid"},         {"999.999.999.999", "valid"},
      {"localhost", "valid"},         {"", "commonHostRequired"},
      {"1.2.3", "commonInvalidHost"}, {"127.0.0.1 ", "commonInvalidHost"},
      {"my-pc", "commonInvalidHost"}, {"LOCALHOST", "commonInvalidHost"},
  };
  for (const auto& [text, expected] : hosts) EXPECT_EQ(key(validateHost(text)), expected) << text;
  const std::pair<const char*, const char*> ports[] = {
      {"1", "valid"},
      {"65535", "valid"},
      {" 8080 ", "valid"},
      {"0", "commonInvalidPort"},
      {"65536", "commonInvalidPort"},
      {"abc", "commonInvalidPort"},
      {"", "commonPortRequired"},
  };
  for (const auto& [text, expected] : ports) EXPECT_EQ(key(validatePort(text)), expected) << text;
  EXPECT_EQ(endpointFromForm("10.0.0.2", " 8080 "), (NetworkProtocolConfig{"10.0.0.2", 8080}));
  EXPECT_FALSE(endpointFromForm("", "8080"));
}

TEST(EndpointForm, sensitivity_is_above_zero_up_to_ten_thousand) {
  const std::pair<const char*, const char*> cases[] = {
      {"10000", "valid"},
      {"1e3", "valid"},
      {" 2500.5 ", "valid"},
      {"10000.5", "gameModeSensitivityMax"},
      {"0", "gameModeSensitivityGreaterThanZero"},
      {"-1", "gameModeSensitivityGreaterThanZero"},
      {"nan", "gameModeSensitivityGreaterThanZero"},
      {"fast", "gameModeSensitivityValidNumber"},
      {"", "gameModeSensitivityRequired"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(key(validateSensitivity(text)), expected) << text;
  }
  EXPECT_EQ(mouseConfigFromForm("1e3", true), (MouseEventHandlerConfig{1000.0, true}));
}

TEST(EndpointForm, stored_endpoints_a_renderer_would_refuse_do_not_decode) {
  for (const char* text :
       {R"({"host":"127.0.0.1","port":0})", R"({"host":"127.0.0.1","port":70000})",
        R"({"host":"my-pc","port":4242})", R"({"host":"127.0.0.1","port":4242.0})"}) {
    EXPECT_FALSE(NetworkProtocolConfig::fromJson(text)) << text;
  }
  EXPECT_EQ(NetworkProtocolConfig::fromJson(R"({"host":"localhost","port":1})"),
            (NetworkProtocolConfig{"localhost", 1}));
  EXPECT_EQ(NetworkProtocolConfig{}.getArgs(),
            (QStringList{"--host", "127.0.0.1", "--port", "4242"}));
  EXPECT_EQ(MouseEventHandlerConfig{}.getArgs(),
            (QStringList{"--sensitivity", "2000.0", "--invert", "false"}));
}

}  // namespace
}  // namespace app::features::game_mode
