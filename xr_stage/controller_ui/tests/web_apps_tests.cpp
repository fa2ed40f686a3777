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
