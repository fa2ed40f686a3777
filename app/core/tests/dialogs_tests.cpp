#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/dialogs/common_texts.h"
#include "app/core/dialogs/custom_tooltip_controller.h"
#include "app/core/dialogs/dialog_route.h"
#include "app/core/dialogs/message_queue.h"
#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/logging/logger_service.h"
#include "app/core/logging/module_log.h"
#include "platform/error.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::core::dialogs {
namespace {

using namespace std::chrono_literals;

// The module loggers written to a log of the test's own, read back line by line.
class DialogsTest : public ::testing::Test {
 protected:
  DialogsTest() {
    logger.init(QString::fromStdString(temp.path().string()));
    logging::route_module_logs_to(logger);
    // The texts below are the English ones, whatever language an earlier test loaded.
    if (l10n::S::instance().has_current()) l10n::S::instance().preheat(QLocale(QLocale::English));
  }
  ~DialogsTest() override { common_kox::logging::sinks().set_sinks({}); }

  // The log lines without their time stamps.
  std::vector<std::string> log() {
    EXPECT_TRUE(logger.flush());
    std::vector<std::string> lines;
    const std::string text = temp.read("orvelxr.log");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      if (line.rfind('#', 0) == 0) continue;  // stack lines of error records
      lines.push_back(line.size() > 15 && line[2] == '-' ? line.substr(15) : line);
    }
    return lines;
  }
  bool logged(const std::string& line) {
    const auto lines = log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  test_support::TempFolder temp;
  logging::LoggerService logger;
};

bool closes_within(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

using MessageQueueTest = DialogsTest;

TEST_F(MessageQueueTest, the_same_text_of_one_kind_is_shown_once_and_the_repeat_logged) {
  MessageQueue queue;
  int closed = 0;
  EXPECT_TRUE(queue.present(MessageKind::Error, "No glasses", 4s));
  EXPECT_FALSE(queue.present(MessageKind::Error, "No glasses", 4s, [&] { ++closed; }));
  EXPECT_EQ(closed, 1) << "a repeat completes at once";
  EXPECT_EQ(queue.waiting(), 0u);
  EXPECT_TRUE(queue.present(MessageKind::Warning, "No glasses", 4s)) << "another kind queues";
  EXPECT_EQ(queue.waiting(), 1u);
  EXPECT_TRUE(logged("Already displaying (error): No glasses"));
}

TEST_F(MessageQueueTest, different_texts_wait_their_turn_and_a_newer_marker_survives) {
  MessageQueue queue;
  std::vector<std::string> closed;
  queue.present(MessageKind::Error, "first", 4s, [&] { closed.push_back("first"); });
  queue.present(MessageKind::Error, "second", 4s, [&] { closed.push_back("second"); });
  EXPECT_EQ(queue.currentText(), "first");
  EXPECT_EQ(queue.waiting(), 1u);

  queue.dismiss();
  EXPECT_EQ(closed, std::vector<std::string>({"first"}));
  EXPECT_EQ(queue.currentText(), "second");
  EXPECT_EQ(queue.currentlyDisplayedMessages().at("error"), "second");
  EXPECT_TRUE(queue.present(MessageKind::Error, "first", 4s)) << "first is no longer marked";

  queue.dismiss();
  queue.dismiss();
  EXPECT_FALSE(queue.showing());
  EXPECT_TRUE(queue.currentlyDisplayedMessages().empty());
}

TEST_F(MessageQueueTest, a_message_closes_when_its_time_runs_out) {
  MessageQueue queue;
  bool closed = false;
  queue.present(MessageKind::Success, "Saved", 20ms, [&] { closed = true; });
  EXPECT_TRUE(queue.showing());
  EXPECT_TRUE(closes_within([&] { return closed; }));
  EXPECT_FALSE(queue.showing());
  EXPECT_TRUE(queue.present(MessageKind::Success, "Saved", 4s));
}

TEST_F(MessageQueueTest, error_and_warning_texts_over_400_characters_are_cut) {
  const QString exactly(400, QLatin1Char('a'));
  const QString longer = QString(400, QLatin1Char('b')) + QLatin1Char('c');
  const QString cut = QString(400, QLatin1Char('b')) + QStringLiteral("...");
  struct Case {
    MessageKind kind;
    QString text;
    QString shown;
  };
  const Case cases[] = {
      {MessageKind::Error, exactly, exactly},
      {MessageKind::Error, longer, cut},
      {MessageKind::Warning, longer, cut},
      {MessageKind::Success, longer, longer},
      {MessageKind::BottomSheet, longer, longer},
      {MessageKind::Error, "short", "short"},
      {MessageKind::Success, QString(2000, 'x'), QString(2000, 'x')},
  };
  for (const auto& c : cases) {
    MessageQueue queue;
    queue.present(c.kind, c.text, 4s);
    EXPECT_EQ(queue.currentText(), c.shown)
        << kind_key(c.kind).toStdString() << " " << c.text.size();
  }
}

TEST_F(MessageQueueTest, a_cut_text_can_be_shown_again_after_it_closed) {
  MessageQueue queue;
  const QString text(401, QLatin1Char('e'));
  queue.present(MessageKind::Error, text, 4s);
  EXPECT_FALSE(queue.present(MessageKind::Error, text, 4s));
  queue.dismiss();
  EXPECT_TRUE(queue.currentlyDisplayedMessages().empty());
  EXPECT_TRUE(queue.present(MessageKind::Error, text, 4s));
}

TEST_F(MessageQueueTest, a_switch_of_language_closes_the_shown_and_the_waiting_messages) {
  auto& texts = l10n::S::instance();
  texts.preheat(QLocale(QLocale::English));
  MessageQueue queue;
  std::vector<std::string> closed;
  queue.present(MessageKind::Error, "No device", 4s, [&] { closed.push_back("shown"); });
  queue.present(MessageKind::Success, "Saved", 4s, [&] { closed.push_back("waiting"); });
  texts.preheat(QLocale(QLocale::English));  // the same language again keeps them
  EXPECT_EQ(queue.currentText(), "No device");
  EXPECT_EQ(queue.waiting(), 1u);
  int changes = 0;
  QObject::connect(&queue, &MessageQueue::currentChanged, [&] { ++changes; });
  texts.preheat(QLocale(QLocale::German));
  EXPECT_FALSE(queue.showing());
  EXPECT_EQ(queue.waiting(), 0u);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(closed, std::vector<std::string>({"shown", "waiting"}));
  // The texts may be raised again, in the new language.
  EXPECT_TRUE(queue.present(MessageKind::Error, "No device", 4s));
  texts.preheat(QLocale(QLocale::English));
  EXPECT_FALSE(queue.showing());
  EXPECT_EQ(closed.size(), 2u) << "each closes once";
}

using PresentersTest = DialogsTest;

TEST_F(PresentersTest, without_a_window_nothing_is_shown_and_each_presenter_says_so) {
  Presenters ui(nullptr);
  int closed = 0;
  ui.presentError("e", [&] { ++closed; });
  ui.presentWarning("w", 1s, [&] { ++closed; });
  ui.presentSuccess("s", [&] { ++closed; });
  ui.presentBottomSheet("b", 1s, [&] { ++closed; });
  ui.presentErrorDialog(error_value("d"));
  const auto progress = ui.showProgressIndicator();

  EXPECT_EQ(closed, 4);
  EXPECT_FALSE(ui.messages()->showing());
  EXPECT_TRUE(ui.dialogs().isEmpty());
  ASSERT_FALSE(progress.has_value());
  EXPECT_EQ(progress.error().text, "Failed to presenting Indicator");
  const auto lines = log();
  const std::vector<std::string> said = {"UI.errorSnackbar: context is null",      "[ERROR] ",
                                         "UI.errorSnackbar: context is null",      "[ERROR] ",
                                         "UI.successSnackBar: context is null",    "[ERROR] ",
                                         "UI.presentBottomSheet: context is null", "[ERROR] ",
                                         "presentErrorDialog: context is null",    "[ERROR] "};
  EXPECT_EQ(lines, said);
}

TEST_F(PresentersTest, the_error_dialog_shows_the_errors_own_message_or_the_default) {
  QObject window;
  Presenters ui(nullptr);
  ui.setHost(&window);
  struct Case {
    ErrorValue error;
    QString message;
  };
  const Case cases[] = {
      {error_value("Disk full"), "Disk full"},
      {error_value(platform::Error{platform::ErrorKind::Failed, "Pipe broken"}), "Pipe broken"},
      {error_value(platform::Error{platform::ErrorKind::Failed, ""}), "Something went wrong"},
      {error_value(std::runtime_error("bad cast")), "Something went wrong"},
  };
  for (const auto& c : cases) {
    ui.presentErrorDialog(c.error);
    ASSERT_EQ(ui.dialogs().size(), 1);
    auto* route = qobject_cast<DialogRoute*>(ui.dialogs().front());
    EXPECT_EQ(route->title(), "Error");
    EXPECT_EQ(route->message(), c.message);
    EXPECT_EQ(route->actionLabels(), QStringList({"Cancel", "OK"}));
    route->trigger(1);
    EXPECT_TRUE(ui.dialogs().isEmpty()) << "OK closes it";
  }
  EXPECT_TRUE(logged("Unknown Error: bad cast"));
}

TEST_F(PresentersTest, a_confirmation_dialog_orders_its_actions_and_completes_once) {
  QObject window;
  Presenters ui(nullptr);
  ui.setHost(&window);
  std::vector<std::string> ran;
  int closed = 0;
  ui.kDialog({.title = "Remove",
              .message = "Remove the display?",
              .confirmAction = [&](DialogRoute&) { ran.push_back("confirm"); },
              .extraActions = {adaptiveAction("Later",
                                              [&](DialogRoute& r) {
                                                ran.push_back("later");
                                                r.close(QStringLiteral("later"));
                                              })},
              .confirmLabel = QStringLiteral("Remove")},
             [&] { ++closed; });
  ASSERT_EQ(ui.dialogs().size(), 1);
  auto* route = qobject_cast<DialogRoute*>(ui.dialogs().front());
  EXPECT_EQ(route->actionLabels(), QStringList({"Cancel", "Remove", "Later"}));
  EXPECT_TRUE(route->dismissible());

  route->trigger(1);
  EXPECT_EQ(ran, std::vector<std::string>({"confirm"}));
  EXPECT_EQ(ui.dialogs().size(), 1) << "the confirm action closes only when it says so";
  route->trigger(2);
  route->trigger(0);
  EXPECT_EQ(ran, std::vector<std::string>({"confirm", "later"}));
  EXPECT_TRUE(ui.dialogs().isEmpty());
  EXPECT_EQ(closed, 1);

  ui.kDialog({.title = "t", .message = "m"});
  qobject_cast<DialogRoute*>(ui.dialogs().front())->dismiss();
  EXPECT_TRUE(ui.dialogs().isEmpty()) << "a click outside closes it";
}

TEST_F(PresentersTest, an_information_dialog_switched_off_never_opens_again) {
  QObject window;
  Presenters ui(nullptr);
  ui.setHost(&window);
  std::map<QString, bool> stored;
  const InfoDialogSwitches switches{
      [&](const QString& name) { return !stored.count(name) || stored[name]; },
      [&](const QString& name, bool show) { stored[name] = show; }};
  int confirmed = 0;
  const auto open = [&] {
    ui.presentInformationalDialog({.title = "Calibrate",
                                   .message = "Keep the glasses still.",
                                   .dialogName = "calibrate_3318",
                                   .confirmAction = [&] { ++confirmed; }},
                                  switches);
  };

  open();
  ASSERT_EQ(ui.dialogs().size(), 1);
  auto* route = qobject_cast<DialogRoute*>(ui.dialogs().front());
  EXPECT_EQ(route->actionLabels(), QStringList({"Don't show again", "OK"}));
  route->trigger(1);
  EXPECT_EQ(confirmed, 1);
  EXPECT_TRUE(ui.dialogs().isEmpty());
  EXPECT_TRUE(stored.empty());

  open();
  qobject_cast<DialogRoute*>(ui.dialogs().front())->trigger(0);
  EXPECT_TRUE(ui.dialogs().isEmpty());
  EXPECT_EQ(stored, (std::map<QString, bool>{{"calibrate_3318", false}}));
  EXPECT_EQ(confirmed, 1);

  open();
  EXPECT_TRUE(ui.dialogs().isEmpty());
  EXPECT_TRUE(logged("No need to show calibrate_3318 dialog"));
}

TEST_F(PresentersTest, the_progress_indicator_blocks_until_its_controller_closes_it) {
  QObject window;
  Presenters ui(nullptr);
  ui.setHost(&window);
  auto progress = ui.showProgressIndicator("Removing virtual displays");
  ASSERT_TRUE(progress.has_value());
  auto* route = qobject_cast<DialogRoute*>(ui.dialogs().front());
  EXPECT_EQ(route->kind(), "progress");
  EXPECT_EQ(route->content(), "Removing virtual displays");
  route->dismiss();
  EXPECT_FALSE(progress->isClosed()) << "a click outside does not close it";

  int completions = 0;
  progress->onComplete([&](const std::optional<QVariant>& result) {
    ++completions;
    EXPECT_FALSE(result.has_value());
  });
  progress->close();
  progress->close();
  EXPECT_TRUE(progress->isClosed());
  EXPECT_TRUE(ui.dialogs().isEmpty());
  EXPECT_EQ(completions, 1);
}

TEST_F(PresentersTest, closing_a_controller_after_the_user_closed_keeps_the_routes_result) {
  QObject window;
  Presenters ui(nullptr);
  ui.setHost(&window);
  auto* route = new DialogRoute(DialogRoute::Kind::Alert, "t", "m", {}, true);
  DialogController controller = ui.showRoute(std::unique_ptr<DialogRoute>(route));
  EXPECT_FALSE(controller.isClosed());
  route->close(42);
  EXPECT_TRUE(controller.isClosed());
  controller.close();
  ASSERT_TRUE(controller.result().has_value());
  EXPECT_EQ(controller.result()->toInt(), 42);
  EXPECT_TRUE(closes_within([&] { return ui.dialogs().isEmpty(); }));
}

TEST(CustomTooltipController, explains_once_then_runs_the_action_at_once_for_good) {
  std::map<QString, bool> stored;
  int actions = 0;
  const auto may_show = [&](const QString& name) { return !stored.count(name) || stored[name]; };
  const auto set_may_show = [&](const QString& name, bool show) { stored[name] = show; };

  CustomTooltipController first(
      may_show, [&] { ++actions; }, set_may_show);
  EXPECT_TRUE(first.hasDisplay());
  first.showTooltip();
  EXPECT_TRUE(first.shown());
  EXPECT_EQ(actions, 0);
  first.hideTooltip();
  EXPECT_FALSE(first.shown());
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(stored, (std::map<QString, bool>{{"connect_ar_space_button", false}}));
  first.showTooltip();
  EXPECT_EQ(actions, 2);
  EXPECT_FALSE(first.shown());

  CustomTooltipController later(
      may_show, [&] { ++actions; }, set_may_show);
  EXPECT_FALSE(later.hasDisplay());
  later.showTooltip();
  EXPECT_EQ(actions, 3);
}

TEST(CustomTooltipController, a_switch_turned_back_on_later_does_not_swallow_the_press) {
  bool may = false;
  int actions = 0;
  CustomTooltipController button([&](const QString&) { return may; }, [&] { ++actions; },
                                 [&](const QString&, bool show) { may = show; });
  may = true;
  button.showTooltip();
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(button.shown());
}

TEST(CommonTexts, follow_the_language_of_the_loaded_table) {
  CommonTexts texts;
  int changed = 0;
  QObject::connect(&texts, &CommonTexts::textsChanged, [&] { ++changed; });
  l10n::S::instance().preheat(QLocale(QLocale::German));
  EXPECT_EQ(changed, 1);
  const QString cancel = texts.texts().value("actionCancel").toString();
  EXPECT_EQ(cancel, l10n::S::instance().text("actionCancel"));
  EXPECT_NE(cancel, "Cancel");
  l10n::S::instance().preheat(QLocale(QLocale::English));
  EXPECT_EQ(texts.texts().value("actionCancel").toString(), "Cancel");
  EXPECT_EQ(texts.texts().value("appTagline").toString(), "Redefine Your Workspace");
}

}  // namespace
}  // namespace app::core::dialogs
