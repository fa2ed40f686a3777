#include "shared/test_support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

std::optional<std::string> getenv_copy(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

bool XvfbServer::installed() { return on_path("Xvfb"); }

std::unique_ptr<XvfbServer> XvfbServer::start(const std::string& geometry,
                                              const std::vector<std::string>& extra) {
  // Without -noreset the server resets whenever its last client leaves, which drops the root
  // window's properties and refuses connections meanwhile.
  std::vector<std::string> args{"Xvfb", "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"};
  args.insert(args.end(), extra.begin(), extra.end());
  return spawn(std::move(args));
}

bool XvfbServer::dummy_xorg_installed() {
  return on_path("Xorg") && std::filesystem::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so");
}

std::unique_ptr<XvfbServer> XvfbServer::start_dummy_xorg(const std::string& folder) {
  const std::filesystem::path dir(folder);
  std::error_code error;
  std::filesystem::create_directories(dir / "xorg.conf.d", error);
  // No input devices: the server must not touch the machine's own.
  const char* config = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 1000.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1920x1080"
  EndSubSection
EndSection
)";
  {
    std::FILE* file = std::fopen((dir / "xorg.conf").c_str(), "w");
    if (file == nullptr) return nullptr;
    std::fputs(config, file);
    std::fclose(file);
  }
  return spawn({"Xorg", "-config", (dir / "xorg.conf").string(), "-configdir",
                (dir / "xorg.conf.d").string(), "-logfile", (dir / "Xorg.log").string(), "-noreset",
                "-nolisten", "tcp", "-novtswitch", "-sharevts"});
}

std::unique_ptr<XvfbServer> XvfbServer::spawn(std::vector<std::string> args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  // The write end must survive exec: the server writes its display number there.
  fcntl(fds[1], F_SETFD, 0);
  args.insert(args.begin() + 1, {"-displayfd", std::to_string(fds[1])});
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return nullptr;
  }
  std::unique_ptr<XvfbServer> server(new XvfbServer(pid));
  // The server writes its display number and a line end once it accepts connections.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) return nullptr;  // the destructor stops it
  server->display_ = ":" + number;
  return server;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // A server that does not end within 5 s (a loaded machine, a start cut short) is killed.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

DisplayEnvironment::DisplayEnvironment(const XvfbServer& server)
    : previous_display_(getenv_copy("DISPLAY")), previous_runtime_(getenv_copy("XDG_RUNTIME_DIR")) {
  std::string folder = (std::filesystem::temp_directory_path() / "orvel-xdg-XXXXXX").string();
  if (mkdtemp(folder.data()) != nullptr) runtime_dir_ = folder;
  setenv("DISPLAY", server.display().c_str(), 1);
  if (!runtime_dir_.empty()) setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
}

DisplayEnvironment::~DisplayEnvironment() {
  restore("DISPLAY", previous_display_);
  restore("XDG_RUNTIME_DIR", previous_runtime_);
  if (!runtime_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtime_dir_, ignored);
  }
}

}  // namespace test_support
