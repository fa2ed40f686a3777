// The link to a driver that answers, is silent, late, splits its writes, sends two messages in
// one write or closes; and a driver socket only this user may reach.

#include "native_core/virtual_display/driver_link.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native_core/virtual_display/driver_server.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace native_core::virtual_display {
namespace {

using namespace std::chrono_literals;

const DriverMonitor kEarlier{4, "Left over", true, {{1280, 720, {60}}}};

class DriverLinks : public ::testing::Test {
 protected:
  platform::Result<DriverLink> link_with(DriverScript script) {
    server.set_script(script);
    auto socket = server.connect_pair();
    if (!socket) return tl::unexpected(socket.error());
    return DriverLink::over(std::move(*socket), {300ms, 1000ms});
  }

  std::shared_ptr<platform::FakeMonitorFacility> desktop =
      std::make_shared<platform::FakeMonitorFacility>();
  FakeDriverServer server{desktop};
};

TEST_F(DriverLinks, the_state_reply_becomes_the_list_however_it_arrives) {
  server.set_monitors({kEarlier});
  struct Case {
    const char* what;
    DriverScript script;
  };
  const Case cases[] = {
      {"at once", {}},
      {"late but within the limit", {.answer_after = 100ms}},
      {"in pieces of sixteen bytes", {.write_piece = 16}},
      {"after a change event in the same write", {.event_with_state = true}},
  };
  for (const auto& c : cases) {
    auto link = link_with(c.script);
    ASSERT_TRUE(link.has_value()) << c.what << ": " << link.error().text;
    EXPECT_EQ(link->monitors(), std::vector<DriverMonitor>{kEarlier}) << c.what;
    EXPECT_FALSE(link->broken()) << c.what;
  }
}

TEST_F(DriverLinks, a_driver_that_does_not_answer_fails_the_link_with_its_reason) {
  using platform::ErrorKind;
  struct Case {
    DriverScript script;
    ErrorKind kind;
    std::string error;
  };
  const Case cases[] = {
      {{.answer_state = false},
       ErrorKind::Timeout,
       "Failed to request state: Did not get a response in time (300ms)"},
      {{.answer_after = 1000ms},
       ErrorKind::Timeout,
       "Failed to request state: Did not get a response in time (300ms)"},
      {{.close_at_once = true}, ErrorKind::Failed, "Failed to request state: Pipe closed"},
  };
  for (const auto& c : cases) {
    auto link = link_with(c.script);
    ASSERT_FALSE(link.has_value());
    EXPECT_EQ(link.error().kind, c.kind) << c.error;
    EXPECT_EQ(link.error().text, c.error);
  }
}

TEST_F(DriverLinks, every_change_sends_the_whole_list_and_a_closed_driver_breaks_the_link) {
  auto link = link_with({});
  ASSERT_TRUE(link.has_value());
  ASSERT_TRUE(link->add({2, "A", true, {{1920, 1080, {60}}}}).has_value());
  ASSERT_TRUE(link->add({3, "B", true, {{1920, 1080, {60}}}}).has_value());
  EXPECT_EQ(link->add({3, "C", true, {}}).error().text, "Duplicate monitor with ID 3");
  link->remove({2, 99});
  ASSERT_TRUE(link->notify().has_value());
  ASSERT_TRUE(test_support::eventually([&] { return server.monitors().size() == 1; }));
  EXPECT_EQ(server.monitors()[0].id, 3u);
  link->remove_all();
  ASSERT_TRUE(link->notify().has_value());
  ASSERT_TRUE(test_support::eventually([&] { return server.monitors().empty(); }));
  EXPECT_EQ(server.received().back(), R"({"Notify":[]})");

  server.drop_connections();
  ASSERT_TRUE(test_support::eventually([&] {
    link->pump();
    return link->broken();
  }));
  auto sent = link->notify();
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().text, "Failed to send message (pipe broken): Pipe closed");
}

TEST_F(DriverLinks, the_socket_is_private_and_missing_one_is_a_clear_failure) {
  test_support::TempFolder folder;
  const std::string path = (folder / "virtualdisplaydriver").string();
  auto missing = DriverLink::connect(path);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, platform::ErrorKind::NotFound);
  EXPECT_EQ(missing.error().text.rfind("Failed to connect to driver: Failed to open pipe: ", 0), 0u)
      << missing.error().text;

  ASSERT_TRUE(server.listen(path).has_value());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  server.set_monitors({kEarlier});
  auto link = DriverLink::connect(path);
  ASSERT_TRUE(link.has_value()) << link.error().text;
  EXPECT_EQ(link->monitors(), std::vector<DriverMonitor>{kEarlier});
}

}  // namespace
}  // namespace native_core::virtual_display
