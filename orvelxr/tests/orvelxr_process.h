#pragma once
// What the process tests of orvelxr share: the program started with folders of the test's own
// (its log read back from them), and the look-ups of its windows on an X server.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

#include <QDir>
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orvelxr::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OrvelxrProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"runtime", "config", "data"}) {
      fs::create_directories(folder_ / name);
      fs::permissions(folder_ / name, fs::perms::owner_all, fs::perm_options::replace);
    }
  }
  void TearDown() override {
    for (const pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  std::vector<std::string> environment(const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"},
                                           {"HOME", folder_.path().string()},
                                           {"XDG_RUNTIME_DIR", (folder_ / "runtime").string()},
                                           {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                           {"XDG_DATA_HOME", (folder_ / "data").string()},
                                           {"QT_QPA_PLATFORM", "offscreen"},
                                           {"QT_QUICK_BACKEND", "software"},
                                           {"ORVELXR_PLATFORM", "fake"},
                                           {"ORVELXR_NATIVE_CORE", ORVELXR_TEST_NATIVE_CORE}};
    // A sanitizer run's settings reach the program too, which then reports as the test does.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "LD_PRELOAD"}) {
      if (const char* value = std::getenv(name)) env[name] = value;
    }
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> list;
    for (const auto& [k, v] : env) list.push_back(k + "=" + v);
    return list;
  }

  // Starts orvelxr with `arguments`; its standard error goes to `stderr_file` when given. A test
  // that asks for the item map gets the program's test build, which alone writes it.
  pid_t start(std::vector<std::string> arguments,
              const std::map<std::string, std::string>& extra = {},
              const std::optional<fs::path>& stderr_file = std::nullopt) {
    const char* program =
        extra.contains("ORVELXR_ITEM_MAP") ? ORVELXR_WALK_BINARY : ORVELXR_TEST_BINARY;
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_strings = environment(extra);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stderr_file) {
      posix_spawn_file_actions_addopen(&actions, 2, stderr_file->c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    running_.push_back(pid);
    return pid;
  }

  // The exit code, or -1 when it did not end within `limit`.
  int wait_exit(pid_t pid, std::chrono::milliseconds limit = 20s) {
    int status = 0;
    const bool ended =
        test_support::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) return -1;
    std::erase(running_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void kill_hard(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::erase(running_, pid);
  }

  bool serving() const { return fs::exists(folder_ / "runtime" / "orvelxr.instance.sock"); }

  // The app's log, wherever under the data folder it was made.
  std::string app_log() const {
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "data")) {
      // Only a regular file: reading a FIFO put there by a test would wait for a writer.
      if (entry.path().filename() == "orvelxr.log" && entry.is_regular_file() &&
          !entry.is_symlink()) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
      }
    }
    return {};
  }

  bool logged(const std::string& text) const {
    return test_support::eventually([&] { return app_log().find(text) != std::string::npos; }, 20s);
  }
  bool started() const { return logged("Start-up done"); }
  void remove_app_log() const {
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "data")) {
      if (entry.path().filename() == "orvelxr.log") fs::remove(entry.path());
    }
  }

  static std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test_support::TempFolder folder_;
  std::vector<pid_t> running_;
};

// Windows come and go while a test walks the tree: a window that went is skipped.
inline int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The first viewable window below `top`, depth first (a window manager's frame may hold it),
// for which `wanted` holds, or 0.
inline Window find_below(Display* display, Window top, const std::function<bool(Window)>& wanted) {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, top, &root_return, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      found = wanted(children[i]) ? children[i] : find_below(display, children[i], wanted);
    }
  }
  if (children) XFree(children);
  return found;
}

// The viewable window titled `title`, or 0.
inline Window find_window(Display* display, const char* title) {
  return find_below(display, DefaultRootWindow(display), [&](Window window) {
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name && std::string(name) == title;
    if (name) XFree(name);
    return named;
  });
}

// The viewable window of at most `max_side` pixels a side that carries `property`, or 0.
inline Window find_with_property(Display* display, Atom property, int max_side) {
  return find_below(display, DefaultRootWindow(display), [&](Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XWindowAttributes attributes{};
    const bool carries = XGetWindowProperty(display, window, property, 0, 2, False, AnyPropertyType,
                                            &type, &format, &items, &after, &data) == Success &&
                         type != None;
    if (data) XFree(data);
    return carries && XGetWindowAttributes(display, window, &attributes) &&
           attributes.width <= max_side && attributes.height <= max_side;
  });
}

// Where the window's top-left corner and centre lie on the root window.
struct Placed {
  int x = 0, y = 0, width = 0, height = 0;
};
inline Placed placed(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// The window manager's frame around `window` (the child of the root that holds it) on the root.
inline Placed frame_of(Display* display, Window window) {
  Window root = 0, parent = 0, top = window;
  Window* children = nullptr;
  unsigned count = 0;
  while (XQueryTree(display, top, &root, &parent, &children, &count)) {
    if (children) XFree(children);
    children = nullptr;
    if (parent == root || parent == 0) break;
    top = parent;
  }
  return placed(display, top);
}

// The desktop's work area (_NET_WORKAREA of the first desktop), or the whole root.
inline Placed work_area(Display* display) {
  const Window root = DefaultRootWindow(display);
  Placed area{0, 0, DisplayWidth(display, DefaultScreen(display)),
              DisplayHeight(display, DefaultScreen(display))};
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data != nullptr && format == 32 && items >= 4) {
    const auto* values = reinterpret_cast<const long*>(data);
    area = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
            static_cast<int>(values[3])};
  }
  if (data) XFree(data);
  return area;
}

/// Saves what `window` shows (`width` x `height` from its corner) as screenshot `name`.
inline bool save_window_picture(Display* display, Window window, int width, int height,
                                const QString& name) {
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  QImage shot(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) shot.setPixel(x, y, XGetPixel(image, x, y) | 0xff000000u);
  }
  XDestroyImage(image);
  const QString folder = QStringLiteral(ORVELXR_TEST_SCREENSHOTS);
  QDir().mkpath(folder);
  return shot.save(folder + QLatin1Char('/') + name);
}

}  // namespace orvelxr::testing
