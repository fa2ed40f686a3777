// Local sockets: the listener's file and mode, the peer's credentials, and the failures a
// caller branches on.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/local_socket.h"
#include "shared/test_support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(LocalSocket, a_listener_is_private_and_its_file_goes_with_it) {
  test_support::TempFolder folder;
  const auto path = (folder / "a.sock").string();
  {
    auto listener = LocalListener::open(path, 4);
    ASSERT_TRUE(listener) << listener.error().text;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto taken = LocalListener::open(path, 4);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, ErrorKind::Busy);
  }
  EXPECT_FALSE(folder.exists("a.sock"));
}

TEST(LocalSocket, both_ends_see_this_process_as_the_peer) {
  test_support::TempFolder folder;
  const auto path = (folder / "b.sock").string();
  auto listener = LocalListener::open(path, 4);
  ASSERT_TRUE(listener) << listener.error().text;

  EXPECT_EQ(listener->accept(0ms).error().kind, ErrorKind::Timeout);
  auto client = connect_local(path);
  ASSERT_TRUE(client) << client.error().text;
  auto server = listener->accept(1s);
  ASSERT_TRUE(server) << server.error().text;

  for (int fd : {client->fd(), server->fd()}) {
    const auto peer = peer_credentials(fd);
    ASSERT_TRUE(peer) << peer.error().text;
    EXPECT_EQ(peer->user_id, ::getuid());
    EXPECT_EQ(peer->process_id, ::getpid());
    EXPECT_TRUE(peer_runs_as(fd, ::getuid()));
    EXPECT_FALSE(peer_runs_as(fd, ::getuid() + 1));
  }
}

TEST(LocalSocket, connecting_fails_with_the_reason_as_kind_and_code) {
  test_support::TempFolder folder;
  const auto released = (folder / "gone.sock").string();
  {
    auto listener = LocalListener::open(released, 4);
    ASSERT_TRUE(listener);
    ::close(listener->release());  // the file stays, nobody listens
  }
  struct Case {
    std::string path;
    ErrorKind kind;
    int code;
  };
  const Case cases[] = {
      {(folder / "missing.sock").string(), ErrorKind::NotFound, ENOENT},
      {released, ErrorKind::Failed, ECONNREFUSED},
      // Never cut short to a path that may name another socket.
      {(folder / std::string(200, 'x')).string(), ErrorKind::Failed, ENAMETOOLONG},
      {"", ErrorKind::NotFound, ENOENT},
  };
  for (const auto& c : cases) {
    const auto connected = connect_local(c.path);
    ASSERT_FALSE(connected) << c.path;
    EXPECT_EQ(connected.error().kind, c.kind) << c.path;
    EXPECT_EQ(connected.error().code, c.code) << c.path;
  }
  EXPECT_FALSE(peer_runs_as(-1, ::getuid()));
}

}  // namespace
}  // namespace platform
