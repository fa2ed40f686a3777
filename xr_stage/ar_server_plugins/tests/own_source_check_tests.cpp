#include "xr_stage/ar_server_plugins/own_source_check.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace xr_stage::ar_server_plugins {
namespace {

TEST(OwnSourceCheck, a_sender_reaches_the_source_only_on_its_port_and_a_matching_host) {
  struct Case {
    std::string listen;
    std::string host;
    std::uint16_t port;
    bool reaches;
  };
  const std::vector<Case> cases = {
      // The two defaults together.
      {"0.0.0.0:4242", "127.0.0.1", 4242, true},
      {"0.0.0.0:4242", "localhost", 4242, true},
      {"0.0.0.0:4242", "0.0.0.0", 4242, true},
      {"127.0.0.1:47300", "127.0.0.1", 47300, true},
      {"localhost:47300", "127.0.0.1", 47300, true},
      {"[::]:4242", "::1", 4242, true},
      {"[::1]:4242", "::1", 4242, true},
      {"192.168.1.5:4242", "192.168.1.5", 4242, true},
      // Another port or another host is another socket.
      {"0.0.0.0:4242", "127.0.0.1", 4243, false},
      {"127.0.0.1:4242", "127.0.0.2", 4242, false},
      {"127.0.0.1:4242", "192.168.1.5", 4242, false},
      {"0.0.0.0:4242", "192.168.1.9", 4242, false},
      // An address that does not read is not taken as a match.
      {"0.0.0.0", "127.0.0.1", 4242, false},
      {"0.0.0.0:42x", "127.0.0.1", 42, false},
      {"0.0.0.0:99999", "127.0.0.1", 34463, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sender_reaches_source(c.listen, c.host, c.port), c.reaches)
        << c.listen << " <- " << c.host << ":" << c.port;
  }
}

}  // namespace
}  // namespace xr_stage::ar_server_plugins
