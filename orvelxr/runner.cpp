#include "orvelxr/runner.h"

#include <QtQml/qqmlextensionplugin.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QApplication>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "app/core/app_frame.h"
#include "app/core/launch_links.h"
#include "app/core/locator.h"
#include "app/core/logging/module_log.h"
#include "app/core/play_mode_input_channel.h"
#include "app/core/program_restart.h"
#include "app/core/router.h"
#include "app/core/window_manager.h"
#include "app/features/ar_space/demo_pilot.h"
#include "app/features/webxr_browser/chromium_environment.h"
#include "orvelxr/feature_services.h"
#include "orvelxr/item_map.h"
#include "orvelxr/native_core_loader.h"
#include "orvelxr/single_instance.h"
#include "orvelxr/startup.h"
#include "platform/pointer_button_grab.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace orvelxr {
namespace {

constexpr auto kForwardWait = std::chrono::seconds(5);

void say(const std::string& text) {
  fmt::print(stderr, "orvelxr: {}\n", text);
  std::fflush(stderr);
}

QStringList to_qt(const std::vector<std::string>& arguments) {
  QStringList list;
  for (const auto& a : arguments) list.push_back(QString::fromStdString(a));
  return list;
}

// SIGTERM and SIGINT end the program the way the close box does; the handler only wakes the
// event loop through this pair.
int termination_pipe[2] = {-1, -1};

void on_termination(int) {
  const char byte = 1;
  (void)!::write(termination_pipe[1], &byte, 1);
}

void watch_termination(std::unique_ptr<app::core::AppFrame>& frame, QObject& owner) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, termination_pipe) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(termination_pipe[0], QSocketNotifier::Read, &owner);
  QObject::connect(notifier, &QSocketNotifier::activated, &owner, [&frame] {
    char bytes[16];
    while (::read(termination_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (frame) {
      (void)frame->on_window_close();
    } else {
      QCoreApplication::exit(0);
    }
  });
  struct sigaction action {};
  action.sa_handler = on_termination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

QCoro::Task<void> start_app(app::core::startup::NativeCoreLib& native,
                            std::unique_ptr<app::core::AppFrame>& frame) {
  const auto features = feature_services();
  auto started = co_await app::core::startup::initialize(native, features);
  if (!started) {
    say(fmt::format("the start failed ({}): {}", started.error().kind.toStdString(),
                    started.error().text.toStdString()));
    QCoreApplication::exit(1);
    co_return;
  }
  frame = std::make_unique<app::core::AppFrame>(app::core::WindowManager::shared(),
                                                app::core::startup::close_services());
  frame->start();
  app::core::AppRouter::shared().start();
  app::core::logging::module_logger("orvelxr")->info(QStringLiteral("Start-up done"));
  if (app::features::ar_space::demo_requested()) co_await app::features::ar_space::run_demo_pilot();
}

}  // namespace

void restart_into(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
}

std::vector<std::string> launch_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(utf8_or_empty(argv[i]));
  return arguments;
}

namespace {

// The window's own items (popups and the like) end while the window is whole: one that still
// holds the focus tells its window on the way out, and during the window's own end that window
// is already gone.
void end_window_items(QQuickWindow* window) {
  window->contentItem()->setFocus(true);
  for (QQuickItem* item : window->findChildren<QQuickItem*>(Qt::FindDirectChildrenOnly)) {
    if (item != window->contentItem()) delete item;
  }
}

}  // namespace

int run(int argc, char** argv) {
  // Copied before Qt takes its own options out of argv.
  const auto arguments = launch_arguments(argc, argv);
  auto paths = instance_paths();
  if (!paths) {
    say("cannot find the runtime folder: " + paths.error().text);
    return 1;
  }
  // Forwarded launches reach the UI thread through this; it outlives the lock's server thread.
  QObject launch_receiver;
  auto lock = InstanceLock::acquire(*paths);
  if (!lock) {
    say("cannot take the single-instance lock: " + lock.error().text);
    return 1;
  }
  if (!*lock) {
    if (auto forwarded = forward_arguments(*paths, arguments, kForwardWait); !forwarded) {
      say("another instance holds the lock and did not take the launch: " + forwarded.error().text);
      return 1;
    }
    return 0;
  }

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The video player draws libmpv's frames through OpenGL inside Qt Quick; the software
  // renderer stays selectable through QT_QUICK_BACKEND (the tests use it).
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  }
  // The WebXR browser's web views need their shared context before the application exists.
  app::features::webxr_browser::prepareChromiumEnvironment();
  QtWebEngineQuick::initialize();
  // With two or more monitors Qt takes each one's whole area as its visible area; the window
  // manager's work area keeps the window's title bar clear of the panels along the edges.
  if (!qEnvironmentVariableIsSet("QT_RELY_ON_NET_WORKAREA_ATOM")) {
    qputenv("QT_RELY_ON_NET_WORKAREA_ATOM", "1");
  }
  QApplication application(argc, argv);
  // The tray keeps the program when the window is hidden; the frame ends it.
  application.setQuitOnLastWindowClosed(false);
  QQuickStyle::setStyle(QStringLiteral("Material"));

  // Ends with the services, after the pages that listen to it.
  app::core::Locator::instance().add(
      std::make_unique<app::core::PlayModeInputChannel>(platform::pointer_button_grab()),
      QStringLiteral("PlayModeInputChannel"));

  // Ended before the services: a page's end may still call one (the VR lobby stops the
  // renderer).
  auto engine = std::make_unique<QQmlApplicationEngine>();
  // The pages below the module's root import the module by name: its qmldir lies in qrc:/OrvelXr.
  engine->addImportPath(QStringLiteral("qrc:/"));
  engine->load(QUrl(QStringLiteral("qrc:/OrvelXr/Main.qml")));
  auto* window = engine->rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
  if (window == nullptr) {
    say("the main window could not be created");
    return 1;
  }
  app::core::WindowManager::shared().attach(window);
  write_item_map_when_asked(window);

  // The lock serves until the process ends, after the services: a launch is handed over only
  // while the event loop runs.
  (**lock)->serve([&launch_receiver](std::vector<std::string> forwarded) {
    QMetaObject::invokeMethod(
        &launch_receiver,
        [list = to_qt(forwarded)] {
          app::core::LaunchLinks::shared().forward(list);
          app::core::WindowManager::shared().bring_to_front();
        },
        Qt::QueuedConnection);
  });

  app::core::startup::BridgedNativeCoreLib native;
  std::unique_ptr<app::core::AppFrame> frame;
  watch_termination(frame, application);
  // Started from the event loop, so that a failed start can end it with its exit code.
  std::optional<QCoro::Task<void>> starting;
  QMetaObject::invokeMethod(
      &application, [&] { starting.emplace(start_app(native, frame)); }, Qt::QueuedConnection);
  const int code = application.exec();
  frame.reset();
  end_window_items(window);
  engine.reset();
  const auto program = app::core::ProgramRestart::shared().requested();
  app::core::Locator::instance().clear();
  if (program && code == 0) {
    // The new program must find the lock free, or it would hand its start to this one.
    (**lock).reset();
    restart_into(program->toStdString(), arguments);
    say("cannot start the updated program " + program->toStdString());
    return 1;
  }
  return code;
}

}  // namespace orvelxr
