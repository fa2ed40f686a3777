// The tab list's ids and close rule, the tab labels, and the two bindings-list sheets' rules.
#include <gtest/gtest.h>

#include <QStringList>

#include "app/features/webxr_browser/webxr_binding_list_editors.h"
#include "app/features/webxr_browser/webxr_tab.h"
#include "app/features/webxr_browser/webxr_tab_list_model.h"

namespace app::features::webxr_browser {
namespace {

const QString kHome = QStringLiteral("https://search.example/");

QStringList ids(const WebxrTabs& tabs) {
  QStringList out;
  for (const auto& tab : tabs.tabs()) out << tab.id;
  return out;
}

TEST(WebxrTabs, ids_count_up_and_are_never_reused) {
  WebxrTabs tabs(kHome);
  EXPECT_EQ(ids(tabs), QStringList{"0"});
  EXPECT_EQ(tabs.activeTab().displayTitle(), "Home");
  tabs.add();
  tabs.add("https://b.org/");
  EXPECT_EQ(tabs.activeTabId(), "2");
  EXPECT_EQ(tabs.activeTab().url, "https://b.org/");
  tabs.close("2");
  EXPECT_EQ(tabs.add().id, "3");
  EXPECT_EQ(tabs.tabs()[1].url, kHome);
}

TEST(WebxrTabs, closing_the_active_tab_activates_its_successor_or_the_new_last) {
  WebxrTabs tabs(kHome);
  tabs.add();
  tabs.add();
  ASSERT_TRUE(tabs.select("1"));
  auto closed = tabs.close("1");
  ASSERT_TRUE(closed && closed->previousActive);
  EXPECT_EQ(closed->previousActive->id, "1");
  EXPECT_EQ(tabs.activeTabId(), "2");
  closed = tabs.close("2");
  EXPECT_EQ(tabs.activeTabId(), "0");
  // An inactive tab goes without changing the active one; unknown ids change nothing.
  tabs.add();
  closed = tabs.close("0");
  ASSERT_TRUE(closed);
  EXPECT_FALSE(closed->previousActive);
  EXPECT_EQ(tabs.activeTabId(), "3");
  EXPECT_FALSE(tabs.close("9"));
  EXPECT_FALSE(tabs.select("3"));
}

TEST(WebxrTabs, closing_the_only_tab_resets_it_home) {
  WebxrTabs tabs(kHome);
  tabs.add("https://b.org/");
  tabs.close("0");
  auto& only = tabs.activeTab();
  only.progress = 0.5;
  const auto closed = tabs.close(only.id);
  ASSERT_TRUE(closed && closed->reset);
  ASSERT_EQ(tabs.tabs().size(), 1u);
  EXPECT_EQ(tabs.activeTab().url, kHome);
  EXPECT_EQ(tabs.activeTab().displayTitle(), "Home");
  EXPECT_EQ(tabs.activeTab().progress, 0.0);
}

TEST(WebxrTab, label_is_title_then_host_then_cut_url) {
  struct Case {
    const char* title;
    const char* url;
    const char* label;
  } cases[] = {
      {"Home", "https://b.org/x", "Home"},
      {"New tab", "https://www.b.org/x", "www.b.org"},
      {"", "about:blank", "about:blank"},
      {"New tab", "data:text/html,abcdefghijklmnopqrstuvwxyz", "data:text/html,abcdefghijklm…"},
      {"New tab", "", "New tab"},
  };
  for (const auto& c : cases) {
    WebxrTab tab{"1", QString::fromUtf8(c.url), QString::fromUtf8(c.title)};
    EXPECT_EQ(tab.displayTitle(), QString::fromUtf8(c.label)) << c.url;
  }
}

TEST(WebxrTabListModel, icon_letter_is_the_hosts_first_upper_cased_or_a_question_mark) {
  EXPECT_EQ(tabIconLetter("https://www.example.org/x"), "W");
  EXPECT_EQ(tabIconLetter("about:blank"), "?");
  EXPECT_EQ(tabIconLetter(""), "?");
}

TEST(KeyListEditor, adds_pressed_keys_up_to_three_and_says_why_not) {
  KeyListEditor editor({"KeyW"});
  editor.keyDown(QString("KeyW"));
  EXPECT_EQ(editor.error(), "Already assigned");
  editor.keyDown(std::nullopt);
  EXPECT_EQ(editor.error(), "Unsupported key");
  editor.keyDown(std::nullopt, /*escape=*/true);
  EXPECT_EQ(editor.error(), "Unsupported key");
  editor.keyDown(QString("ArrowUp"));
  EXPECT_EQ(editor.error(), "");
  editor.keyDown(QString("KeyE"));
  EXPECT_FALSE(editor.canAdd());
  editor.keyDown(QString("KeyR"));
  EXPECT_EQ(editor.error(), "Max 3 keys");
  EXPECT_EQ(editor.keys(), (std::vector<QString>{"KeyW", "ArrowUp", "KeyE"}));
  editor.removeAt(0);
  EXPECT_EQ(editor.error(), "Max 3 keys");
  EXPECT_TRUE(editor.canAdd());
  // A stored list longer than the limit is kept whole.
  KeyListEditor longer({"KeyW", "KeyA", "KeyS", "KeyD"});
  longer.keyDown(QString("KeyE"));
  EXPECT_EQ(longer.keys().size(), 4u);
}

TEST(MouseButtonListEditor, toggles_up_to_two_buttons_in_the_order_chosen) {
  MouseButtonListEditor editor({});
  editor.toggle(2);
  editor.toggle(0);
  editor.toggle(1);
  EXPECT_EQ(editor.buttons(), (std::vector<int>{2, 0}));
  editor.toggle(2);
  editor.toggle(1);
  EXPECT_EQ(editor.buttons(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(editor.selected(1));
  EXPECT_FALSE(editor.selected(2));
}

}  // namespace
}  // namespace app::features::webxr_browser
