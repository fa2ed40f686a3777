// Typing through the cursor lock with the real renderer on a private X server: a GTK editor, a
// Qt editor, an xterm and Chromium, each captured as a window panel, with and without a window
// manager, under the US, German and French keyboard layouts. A click on the panel takes the lock;
// what is typed on the renderer's window (AltGr, dead keys and keys a typing tool binds for a
// moment included) arrives in the window exactly, and no key binding of the AR space fires
// meanwhile. A held key repeats at the desktop's rate; Escape gives the pointer back to the AR
// space; the middle button, the Back-to-AR hot key, clicks nothing, and a click on the exact
// centre, where the hot key leaves the pointer, takes the lock.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/testing/ui_test_server.h"

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xr_stage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kProgram = XR_STAGE_BINARY;
constexpr std::string_view kSentence = "The quick, brown Fox jumps over 12 dogs!";

// The desktop's key repeat in the repeat case: the first repeat after 250 ms, then 40 a second.
constexpr int kRepeatDelayMs = 250;
constexpr int kRepeatIntervalMs = 25;

// What a shell command prints, without its last line feed.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, p)) out += chunk;
    ::pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole screen, saved in the build's screenshots folder.
void save_screen(const std::string& name) {
  const fs::path folder = fs::path(kProgram).parent_path().parent_path() / "screenshots";
  fs::create_directories(folder);
  std::system(fmt::format("xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > '{}'",
                          (folder / name).string())
                  .c_str());
}

// The record of a captured window as the UI sends it.
std::string window_record(unsigned long id, int width, int height) {
  return fmt::format(
      R"({{"id":{},"name":"peer","friendly_name":"peer","x":0,"y":0,"width":{},"height":{},)"
      R"("scale_factor":1.0,"window_type":{{"PickedTarget":{{"is_window":true}}}},)"
      R"("properties":{{"enabled":true,"capture_resolution":"R1080p","capture_fps":"F60"}},)"
      R"("pipewire_node_id":null}})",
      id, width, height);
}

// How many pixels of the screen's middle row, from `first` on, are of the colour `is`.
template <class Colour>
int middle_row_count(Display* display, int first, Colour is) {
  const int width = DisplayWidth(display, DefaultScreen(display));
  XImage* row =
      XGetImage(display, DefaultRootWindow(display), 0,
                DisplayHeight(display, DefaultScreen(display)) / 2, width, 1, AllPlanes, ZPixmap);
  if (!row) return 0;
  int count = 0;
  for (int x = first; x < width; ++x) {
    const unsigned long p = XGetPixel(row, x, 0);
    count += is((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  XDestroyImage(row);
  return count;
}

// The cursor lock's light-blue frame shows on the middle row of the screen.
bool lock_frame_shown(Display* display) {
  return middle_row_count(display, 0, [](int r, int g, int b) {
           return r < 90 && g > 100 && g < 200 && b > 170 && b - g > 40;
         }) >= 2;
}

// The renderer's view shows the window's light panel right of the middle, where the real
// window (in the top-left corner) never reaches.
bool panel_shown(Display* display) {
  return middle_row_count(display, 1400,
                          [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }) >= 100;
}

struct Peer {
  const char* name;
  const char* program;  // checked on the PATH
  // The command line, given the file the typing ends in.
  std::vector<std::string> (*command)(const fs::path& file);
  const char* title;      // a pattern of its window's title, for xdotool
  const char* keep_keys;  // what makes it write the file: its save keys, or Return
  // What the file holds once `typed` was typed and kept.
  std::string (*expected)(const std::string& typed);
  // A browser keeps nothing in a file: its page puts what was kept into its window's title.
  bool kept_in_title = false;
};

const Peer kMousepad{"gtk_mousepad",
                     "mousepad",
                     [](const fs::path& f) {
                       return std::vector<std::string>{"mousepad", f.string()};
                     },
                     "typed.txt",
                     "ctrl+s",
                     [](const std::string& t) { return t; }};
// FeatherPad ends a saved file with a line feed, and cat a line with Return.
const Peer kFeatherpad{"qt_featherpad",
                       "featherpad",
                       [](const fs::path& f) {
                         return std::vector<std::string>{"featherpad", f.string()};
                       },
                       "typed.txt",
                       "ctrl+s",
                       [](const std::string& t) { return t + "\n"; }};
const Peer kXterm{"xterm",
                  "xterm",
                  [](const fs::path& f) {
                    return std::vector<std::string>{"xterm",  "-geometry", "80x12+0+0",
                                                    "-title", "typed.txt", "-e",
                                                    "sh",     "-c",        "cat > " + f.string()};
                  },
                  "typed.txt",
                  "Return",
                  [](const std::string& t) { return t + "\n"; }};

// A page with one text field, beside the file the typing ends in; Return puts the field's
// text, in brackets, into the page's title.
fs::path text_field_page(const fs::path& file) {
  const fs::path page = file.parent_path() / "typed.html";
  std::ofstream(page)
      << R"(<!doctype html><meta charset="utf-8"><title>typed.txt</title>)"
      << R"(<input id="field" autofocus style="position:fixed;inset:0;font-size:20px">)"
      << R"(<script>field.addEventListener("keydown", e => {)"
      << R"(if (e.key === "Enter") document.title = "[" + field.value + "]"; });)"
      << "</script>";
  return page;
}

// Chromium as a plain window, with a profile of its own that reaches for nothing on the net; its
// sandbox does not run as root.
const Peer kChromium{"chromium",
                     "chromium",
                     [](const fs::path& f) {
                       std::vector<std::string> command{
                           "chromium",
                           "--user-data-dir=" + (f.parent_path() / "chromium").string(),
                           "--no-first-run",
                           "--disable-background-networking",
                           "--disable-component-update",
                           "--disable-sync",
                           "--disable-gpu",
                           "--password-store=basic",
                           "--window-position=0,0",
                           "--window-size=800,300",
                       };
                       if (::geteuid() == 0) command.push_back("--no-sandbox");
                       command.push_back("file://" + text_field_page(f).string());
                       return command;
                     },
                     "typed.txt",
                     "Return",
                     [](const std::string& t) { return "[" + t + "]"; },
                     true};

// The title of a window, without what a browser adds after the page's own.
std::string window_title(Display* display, unsigned long window) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, name, 0, 4096, False, utf8, &type, &format, &count, &left,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  if (const auto browser = title.rfind(" - Chromium"); browser != std::string::npos) {
    title.erase(browser);
  }
  return title;
}

// What a case does besides typing.
enum class Probe {
  TypingOnly,
  // Hold a key for a second: it repeats at the desktop's rate.
  Repeat,
  // After Escape: the middle button (the Back-to-AR hot key) clicks nothing, and a click where
  // it leaves the pointer, the exact centre, takes the lock again.
  HotKey,
};

// One xdotool command line, without "xdotool", and the text it types.
struct Step {
  std::string args;
  std::string text;
};

Step type(const std::string& text, int delay_ms = 60) {
  return {fmt::format("type --delay {} '{}'", delay_ms, text), text};
}
// A typing tool types what no key of the map produces on a spare keycode it binds for a moment,
// and binds it again for the next such character after its delay; the renderer reads what the
// key typed as it arrives. The typing here goes at a pace a loaded machine keeps up with.
constexpr int kSpareKeyDelayMs = 300;

const std::string kGerman = "Grüße, Ärger über Öl @ € {} ~ | ^ °";
const std::string kFrench = "àéèù ç œ € @ #";

struct Case {
  std::string name;
  const Peer* peer;
  bool window_manager;
  const char* layout;  // for setxkbmap
  std::vector<Step> steps;
  Probe probe = Probe::TypingOnly;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

std::vector<Case> all_cases() {
  const std::vector<Step> sentence{type(std::string(kSentence))};
  // German: AltGr keys, dead keys, a ^ that no key of the map types (a typing tool puts it on a
  // spare keycode) and the ASCII sentence, whose y and z sit on each other's keys.
  const auto caret = kGerman.find('^');
  const std::vector<Step> german{type(kGerman.substr(0, caret)),
                                 type("^", kSpareKeyDelayMs),
                                 type(kGerman.substr(caret + 1)),
                                 {"key dead_circumflex e dead_acute a", "êá"},
                                 type(" " + std::string(kSentence))};
  std::vector<Case> cases;
  for (const Peer* peer : {&kMousepad, &kFeatherpad, &kXterm}) {
    for (const bool wm : {false, true}) {
      const std::string how = wm ? "_openbox" : "_bare";
      cases.push_back({peer->name + how, peer, wm, "us", sentence,
                       peer == &kMousepad ? Probe::HotKey : Probe::TypingOnly});
    }
  }
  for (const Peer* peer : {&kMousepad, &kXterm, &kChromium}) {
    for (const bool wm : {false, true}) {
      cases.push_back(
          {std::string("de_") + peer->name + (wm ? "_openbox" : "_bare"), peer, wm, "de", german});
    }
  }
  // AltGr and plain keys of the French map; its œ goes on a spare keycode.
  const auto oe = kFrench.find("œ");
  cases.push_back({"fr_xterm_bare",
                   &kXterm,
                   false,
                   "fr",
                   {type(kFrench.substr(0, oe)), type("œ", kSpareKeyDelayMs),
                    type(kFrench.substr(oe + std::string("œ").size()))}});
  // Umlauts, none on the US map, each on a spare keycode. A capital so typed comes out small, as
  // it does when the tool types into the window straight: the tool binds the keycode to the one
  // keysym, whose first level is then the small letter.
  const std::string umlauts = "äöü ß ÄÖÜ";
  cases.push_back({"us_spare_gtk_mousepad_bare",
                   &kMousepad,
                   false,
                   "us",
                   {{type(umlauts, kSpareKeyDelayMs).args, "äöü ß äöü"}}});
  cases.push_back({"repeat_xterm_bare", &kXterm, false, "us", {}, Probe::Repeat});
  return cases;
}

// Where the desktop pointer is.
std::optional<std::pair<int, int>> pointer_at(Display* display) {
  Window root = 0;
  Window child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask)) {
    return std::nullopt;
  }
  return std::pair{x, y};
}

class TypingThroughTheLock : public ::testing::TestWithParam<Case> {};

TEST_P(TypingThroughTheLock, a_typed_sentence_reaches_the_locked_window_exactly) {
  const Case& c = GetParam();
  for (const char* tool : {"xdotool", c.peer->program, c.window_manager ? "openbox" : "xdotool"}) {
    if (!test_support::on_path(tool)) ORVELXR_FACILITY_SKIP() << tool << " is not installed";
  }
  auto server = test_support::XvfbServer::start("1920x1080x24");
  if (!server) ORVELXR_FACILITY_SKIP() << "Xvfb is not available";
  test_support::DisplayEnvironment on_server(*server);
  // The private server's layout and key repeat, before any program reads them.
  ASSERT_EQ(std::system(fmt::format("setxkbmap {}", c.layout).c_str()), 0);
  ASSERT_EQ(std::system(
                fmt::format("xset r rate {} {}", kRepeatDelayMs, 1000 / kRepeatIntervalMs).c_str()),
            0);
  auto box = test_support::make_sandbox(fmt::format("orvelxr-typing-{}-{}", ::getpid(), c.name));
  auto env = box.env;
  env["ORVELXR_PLATFORM"] = "";
  env["DISPLAY"] = server->display();
  env["LC_ALL"] = "C.utf8";  // the terminal writes what it is typed as UTF-8
  env["HOME"] = (box.dir / "home").string();
  fs::create_directories(box.dir / "home");
  Display* display = XOpenDisplay(server->display().c_str());
  ASSERT_NE(display, nullptr);

  std::unique_ptr<ChildProcess> wm;
  if (c.window_manager) {
    wm = std::make_unique<ChildProcess>("/usr/bin/openbox", std::vector<std::string>{}, env);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    ASSERT_TRUE(test_support::eventually(
        [&] {
          Atom type = 0;
          int format = 0;
          unsigned long count = 0, left = 0;
          unsigned char* data = nullptr;
          XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                             AnyPropertyType, &type, &format, &count, &left, &data);
          if (data) XFree(data);
          return count > 0;
        },
        10s));
  }
  const fs::path typed = box.dir / "typed.txt";
  std::ofstream(typed).flush();
  const auto command = c.peer->command(typed);
  ChildProcess peer(output_of("command -v " + command.front()),
                    std::vector<std::string>(command.begin() + 1, command.end()), env);
  // The test's own environment names the server (xdotool finds it there). A search gives up
  // when a window goes while it looks (a browser starting makes and drops windows): it is asked
  // again.
  std::string id;
  test_support::eventually(
      [&] {
        id = output_of(fmt::format(
            "timeout 20 xdotool search --sync --onlyvisible --name '{}' | head -1", c.peer->title));
        return !id.empty();
      },
      60s);
  ASSERT_FALSE(id.empty()) << peer.err();
  const unsigned long window = std::stoul(id);
  // In the top-left corner, clear of the middle of the screen where its panel will show (a
  // window manager may have centred it).
  std::system(fmt::format("xdotool windowmove --sync {} 0 0", id).c_str());
  XWindowAttributes size{};
  ASSERT_NE(XGetWindowAttributes(display, window, &size), 0);

  // The renderer, linked to a stand-in UI, with the virtual glasses already set up.
  testing::UiTestServer ui;
  ui.listen();
  env["XDG_RUNTIME_DIR"] = fs::path(ui.path()).parent_path().string();
  {
    auto glasses = ar_driver_utils::data::load_glass_state(
        "Virtual Device", fs::path(env["XDG_CONFIG_HOME"]) / "orvel_xr" / "storage");
    (void)glasses.update([](auto& s) { s.has_completed_imu_onboarding = true; });
  }
  ChildProcess stage(kProgram, {"--ar-device-type", "\"Virtual\"", "--connect-ui"}, env);
  ASSERT_TRUE(stage.wait_for_output("Pipelines is ready", 60s)) << stage.out() << stage.err();
  ASSERT_TRUE(ui.accept(30s));
  ASSERT_TRUE(stage.wait_for_output("Activating Monitor: ", 30s)) << stage.out();
  // The desktop's own panel makes way, so that the window's panel takes the middle of the view.
  const auto at = stage.out().find("Activating Monitor: ");
  const auto monitor = stage.out().substr(at + 20, stage.out().find('\n', at) - at - 20);
  ui.write("{\"Deactivate\":" + monitor + "}\n");
  ui.write("{\"Activate\":" + window_record(window, size.width, size.height) + "}\n");
  ASSERT_TRUE(stage.wait_for_output(
      fmt::format("Rendering frame size: {} x {}", size.width, size.height), 30s))
      << stage.out();

  // The renderer's output, and the peer's, are read all along, also while keys are typed, so
  // that neither waits on a full pipe.
  const auto drain = [&] {
    (void)stage.wait_for_output("\n#never#", 5ms);
    (void)peer.wait_for_output("\n#never#", 1ms);
  };
  // xdotool with a UTF-8 locale, so that it reads the text it types as such.
  const auto xdotool = [&](const std::string& args) {
    ChildProcess tool("/bin/sh", {"-c", "exec xdotool " + args}, {{"LC_ALL", "C.utf8"}});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!tool.wait(5ms) && std::chrono::steady_clock::now() < deadline) drain();
    if (!tool.wait(0ms)) tool.signal(SIGKILL);
  };
  // Until the panel shows, a click finds nothing; each click is a quick one.
  const bool locked = test_support::eventually(
      [&] {
        xdotool("mousemove 960 540 click 1");
        return test_support::eventually(
            [&] {
              drain();
              return lock_frame_shown(display);
            },
            1s);
      },
      30s);
  save_screen(c.name + "_locked.png");
  ASSERT_TRUE(locked) << stage.out();
  std::string typed_text;
  for (const Step& step : c.steps) {
    xdotool(step.args);
    typed_text += step.text;
  }
  std::string expected = c.peer->expected(typed_text);
  const auto arrived = [&] {
    return c.peer->kept_in_title ? window_title(display, window) : file_text(typed);
  };
  int repeats_expected = 0;
  if (c.probe == Probe::Repeat) {
    const auto down = std::chrono::steady_clock::now();
    xdotool("keydown x");
    // How long the key is held, not a wait for the renderer.
    while (std::chrono::steady_clock::now() - down < 1s) drain();
    xdotool("keyup x");
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - down)
                          .count();
    repeats_expected = 1 + static_cast<int>((held - kRepeatDelayMs) / kRepeatIntervalMs);
  }
  xdotool(std::string("key ") + c.peer->keep_keys);
  if (c.probe == Probe::Repeat) {
    // Only x, as many as the desktop would have repeated it, give or take the renderer's lag.
    std::string count;
    EXPECT_TRUE(test_support::eventually(
        [&] {
          drain();
          const std::string now = file_text(typed);
          if (now.empty() || now.back() != '\n') return false;
          count = now;
          return true;
        },
        20s));
    const auto xs = static_cast<int>(std::count(count.begin(), count.end(), 'x'));
    EXPECT_EQ(static_cast<std::size_t>(xs) + 1, count.size()) << count;
    EXPECT_GE(xs, repeats_expected / 2) << "repeated " << xs << " of " << repeats_expected;
    EXPECT_LE(xs, repeats_expected * 3 / 2 + 2) << "repeated " << xs << " of " << repeats_expected;
  } else {
    EXPECT_TRUE(test_support::eventually(
        [&] {
          drain();
          return arrived() == expected;
        },
        20s))
        << "typed: \"" << arrived() << "\", expected: \"" << expected << "\"";
  }
  // The view stayed up through the focus hand-overs, the lock still held.
  EXPECT_TRUE(test_support::eventually(
      [&] {
        drain();
        return lock_frame_shown(display) && panel_shown(display);
      },
      10s));
  save_screen(c.name + "_typed.png");
  // Escape ends the lock, even where the window took the keyboard focus itself on the click,
  // and gives the pointer back to the AR space where the lock began.
  xdotool("key Escape");
  EXPECT_TRUE(test_support::eventually(
      [&] {
        drain();
        return !lock_frame_shown(display) && panel_shown(display);
      },
      10s));
  EXPECT_TRUE(test_support::eventually(
      [&] {
        drain();
        return pointer_at(display) == std::pair{960, 540};
      },
      10s))
      << "the pointer is at " << pointer_at(display)->first << ", " << pointer_at(display)->second;
  save_screen(c.name + "_released.png");
  if (c.probe == Probe::HotKey) {
    // The middle button on the panel: the hot key puts the pointer on the centre, and no click
    // reaches the panel (it would take the lock) or the window.
    xdotool("mousemove 900 500 click 2");
    ASSERT_TRUE(stage.wait_for_output("Center: ", 10s)) << stage.out();
    EXPECT_FALSE(test_support::eventually(
        [&] {
          drain();
          return lock_frame_shown(display);
        },
        3s))
        << "the middle button took the lock";
    EXPECT_EQ(pointer_at(display), (std::pair{960, 540}));
    // A click right there, with no move before it, takes the lock.
    xdotool("click 1");
    EXPECT_TRUE(test_support::eventually(
        [&] {
          drain();
          return lock_frame_shown(display);
        },
        10s))
        << "a click on the centre did not take the lock";
    xdotool("key Escape");
    EXPECT_EQ(file_text(typed), expected) << "the window got more than was typed";
  }
  // Space, P and C are bindings of the AR space; none of them may act while locked.
  EXPECT_THAT(stage.out(), Not(HasSubstr("Starting calibration")));
  EXPECT_THAT(stage.out(), Not(HasSubstr("Syncing displays positions")));

  stage.signal(SIGTERM);
  EXPECT_EQ(stage.wait(5s), std::optional<int>(0)) << stage.err();
  peer.signal(SIGTERM);
  if (wm) wm->signal(SIGTERM);
  XCloseDisplay(display);
  std::error_code ignored;
  fs::remove_all(box.dir, ignored);  // the peers may still be leaving files there
}

INSTANTIATE_TEST_SUITE_P(Peers, TypingThroughTheLock, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace xr_stage
