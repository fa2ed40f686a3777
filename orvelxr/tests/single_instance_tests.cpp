// The single-instance hold in one process: a second hold is refused while the first lives, a
// forwarded launch arrives whole and in order, nothing is forwarded without a holder, and a
// restart hands the lock over to the program that takes the process's place.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "orvelxr/runner.h"
#include "orvelxr/single_instance.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace orvelxr {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
 protected:
  InstancePaths paths() const {
    return {(folder_ / "orvelxr.instance.lock").string(),
            (folder_ / "orvelxr.instance.sock").string()};
  }
  test_support::TempFolder folder_;
};

TEST_F(SingleInstanceTest, the_lock_is_held_once_and_free_again_when_dropped) {
  auto first = InstanceLock::acquire(paths());
  ASSERT_TRUE(first && *first);
  auto second = InstanceLock::acquire(paths());
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);

  struct stat info {};
  ASSERT_EQ(::stat(paths().socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  first->reset();
  auto again = InstanceLock::acquire(paths());
  ASSERT_TRUE(again);
  EXPECT_TRUE(*again);
}

TEST_F(SingleInstanceTest, a_restart_becomes_the_new_program_with_the_lock_free_for_it) {
  const std::string report = (folder_ / "report").string();
  // The new program records its arguments and whether it could take the lock itself.
  const std::string script =
      "if flock -n \"$0\" true; then free=free; else free=held; fi; echo \"$1 $2 $free\" > \"$3\"";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = InstanceLock::acquire(paths());
    if (!lock || !*lock) ::_exit(3);
    lock->reset();  // as the runner does before it restarts
    restart_into("/bin/sh", {"-c", script, paths().lock, "a", "b c", report});
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "a b c free\n");

  // A program that cannot be started leaves the caller running.
  const pid_t failing = ::fork();
  ASSERT_GE(failing, 0);
  if (failing == 0) {
    restart_into((folder_ / "missing").string(), {});
    ::_exit(5);
  }
  ASSERT_EQ(::waitpid(failing, &status, 0), failing);
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

TEST_F(SingleInstanceTest, a_forwarded_launch_arrives_whole_and_in_order) {
  auto lock = InstanceLock::acquire(paths());
  ASSERT_TRUE(lock && *lock);
  std::mutex mutex;
  std::vector<std::vector<std::string>> received;
  (**lock)->serve([&](std::vector<std::string> arguments) {
    std::lock_guard guard(mutex);
    received.push_back(std::move(arguments));
  });

  const std::vector<std::string> launch{"a", "b c", "", "orvelxr://steamvr"};
  ASSERT_TRUE(forward_arguments(paths(), launch, 2s));
  ASSERT_TRUE(forward_arguments(paths(), {}, 2s));
  std::lock_guard guard(mutex);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], launch);
  EXPECT_TRUE(received[1].empty());
}

TEST_F(SingleInstanceTest, silent_peers_delay_no_launch_even_past_the_number_served_at_once) {
  for (const std::size_t silent : {8u, 40u}) {
    auto lock = InstanceLock::acquire(paths());
    ASSERT_TRUE(lock && *lock);
    std::atomic<int> received{0};
    (**lock)->serve([&](std::vector<std::string>) { ++received; });
    // Connected, credentials checked, and never a byte: each would hold a serial server for
    // its whole receive time.
    std::vector<platform::LocalSocket> peers;
    while (peers.size() < silent) {
      if (auto peer = platform::connect_local(paths().socket)) peers.push_back(std::move(*peer));
    }
    // Far shorter than the silent peers' receive times added up.
    ASSERT_TRUE(forward_arguments(paths(), {"orvelxr://steamvr"}, 10s)) << silent;
    EXPECT_EQ(received, 1);
    lock->reset();
  }
}

TEST_F(SingleInstanceTest, forwarding_without_a_running_instance_fails_in_time) {
  const auto result = forward_arguments(paths(), {"orvelxr://home"}, 300ms);
  EXPECT_FALSE(result);
}

TEST_F(SingleInstanceTest, a_launch_too_long_to_forward_is_refused) {
  const std::vector<std::string> launch{std::string(kMaxForwardedBytes, 'x')};
  EXPECT_FALSE(forward_arguments(paths(), launch, 300ms));
}

TEST(LaunchArguments, the_program_path_goes_and_invalid_text_becomes_empty) {
  std::string program = "/opt/orvelxr/orvelxr", a = "a", bc = "b c", bad = "x\xed\xa0\x80y",
              cut = "\xc3";
  char* argv[] = {program.data(), a.data(), bc.data(), bad.data(), cut.data(), nullptr};
  EXPECT_EQ(launch_arguments(5, argv), (std::vector<std::string>{"a", "b c", "", ""}));
  EXPECT_EQ(utf8_or_empty("Grüße"), "Grüße");
}

}  // namespace
}  // namespace orvelxr
