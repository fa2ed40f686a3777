#include "xr_stage/controller_ui/web_apps.h"

#include <gtest/gtest.h>

namespace xr_stage::controller_ui {
namespace {

TEST(WebAppTexts, typed_addresses_get_a_scheme_and_suggest_a_title) {
  struct Case {
    const char* typed;
    const char* url;
    const char* title;
  };
  const Case cases[] = {
      {"  news.ycombinator.com ", "https://news.ycombinator.com", "News"},
      {"http://example.org/a/b", "http://example.org/a/b", "Example"},
      {"HTTPS://Example.org", "https://HTTPS://Example.org", "HTTPS:"},
      {"www.www.github.com/x", "https://www.www.github.com/x", "Github"},
      {"localhost:8080/app", "https://localhost:8080/app", "Localhost:8080"},
      {"straße.de", "https://straße.de", "Straße"},
      {"ßtraße.de", "https://ßtraße.de", "SStraße"},
      {"https:///path", "https:///path", "Web App"},
  };
  for (const auto& c : cases) {
    const std::string url = normalize_web_app_url(c.typed);
    EXPECT_EQ(url, c.url) << c.typed;
    EXPECT_EQ(derive_web_app_title(url), c.title) << c.typed;
  }
}

TEST(WebAppTexts, initials_and_new_ids) {
  struct Case {
    const char* text;
    const char* initial;
  };
  const Case cases[] = {{"hacker news", "H"}, {"  42 things", "4"}, {"!!", "!"},  {"", "?"},
                        {"éclair", "É"},      {"ßig", "SS"},        {"- ñu", "Ñ"}};
  for (const auto& c : cases) EXPECT_EQ(title_initial(c.text), c.initial) << c.text;

  EXPECT_EQ(new_web_app_id("My App!", 1'735'000'004'217), "my_app__4217");
  EXPECT_EQ(new_web_app_id("Café Ö", 5), "café_ö_5");
  EXPECT_EQ(new_web_app_id("x", -20), "x_0");  // a clock before 1970
}

}  // namespace
}  // namespace xr_stage::controller_ui

#include "xr_stage/controller_ui/web_apps_section.h"

namespace xr_stage::controller_ui {
namespace {

TEST(WebAppsSection, saving_the_form_adds_in_front_or_replaces_the_edited_entry) {
  data::AppSettings settings;
  data::WebAppForm form;
  form.url = "   ";
  EXPECT_FALSE(save_web_app_form(form, settings, 0));
  EXPECT_EQ(form.status, "Please enter a website URL.");
  EXPECT_TRUE(form.status_is_error);
  EXPECT_EQ(settings.web_apps.size(), 12u);

  form.url = " news.ycombinator.com ";
  ASSERT_TRUE(save_web_app_form(form, settings, 1'000'004'217));
  const auto& added = settings.web_apps.front();
  EXPECT_EQ(added.url, "https://news.ycombinator.com");
  EXPECT_EQ(added.title, "News");
  EXPECT_EQ(added.icon_label, "N");
  EXPECT_EQ(added.id, "news_4217");
  EXPECT_EQ(form.status, "Added 'News' to web apps!");
  EXPECT_FALSE(form.editing_id);

  // Edit it from its row, rename it, save: same place, same id.
  WebAppRowActions edit;
  edit.edit = added;
  apply_row_actions(edit, settings, form);
  form.title = "HN";
  ASSERT_TRUE(save_web_app_form(form, settings, 99));
  EXPECT_EQ(settings.web_apps.size(), 13u);
  EXPECT_EQ(settings.web_apps.front().title, "HN");
  EXPECT_EQ(settings.web_apps.front().id, "news_4217");
  EXPECT_EQ(form.status, "Updated 'HN' successfully!");
}

TEST(WebAppsSection, row_actions_remove_swap_and_ignore_positions_outside_the_list) {
  data::AppSettings settings;
  data::WebAppForm form;
  WebAppRowActions move;
  move.move = std::pair<std::size_t, std::size_t>{0, 1};
  EXPECT_TRUE(apply_row_actions(move, settings, form));
  EXPECT_EQ(settings.web_apps[0].id, "twitch");
  EXPECT_EQ(settings.web_apps[1].id, "youtube");
  move.move = std::pair<std::size_t, std::size_t>{11, 12};
  apply_row_actions(move, settings, form);
  EXPECT_EQ(settings.web_apps[11].id, "reddit");
  WebAppRowActions remove;
  remove.remove = "youtube";
  apply_row_actions(remove, settings, form);
  EXPECT_EQ(settings.web_apps.size(), 11u);
  EXPECT_EQ(form.status, "App removed successfully!");
}

}  // namespace
}  // namespace xr_stage::controller_ui
