#include "xr_stage/data/hidden_app_filter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace xr_stage::data {
namespace {

struct App {
  std::string name;
  std::string path;
};

std::vector<std::string> visible_names(const AppSettings& settings,
                                       const std::vector<App>& catalog) {
  std::vector<std::string> out;
  for (const auto& [index, app] :
       visible_apps(settings, std::span<const App>(catalog), [](const App& a) { return a.name; })) {
    EXPECT_EQ(catalog.at(index).path, app.path);  // the index still names the same entry
    out.push_back(app.name);
  }
  return out;
}

TEST(HiddenAppFilter, keeps_catalog_order_and_indices_and_matches_whole_lower_case_names) {
  const std::vector<App> catalog = {{"Notepad", "a"},  {"NOTEPAD", "b"}, {"Notepad++", "c"},
                                    {"Note pad", "d"}, {"Ärger", "e"},   {"ΟΔΟΣ", "f"},
                                    {"Firefox", "g"}};
  AppSettings settings;
  EXPECT_EQ(visible_names(settings, catalog).size(), catalog.size());

  settings.hidden_apps = {"notepad", "ärger", "Firefox", "uninstalled app"};
  EXPECT_EQ(visible_names(settings, catalog),
            (std::vector<std::string>{"Notepad++", "Note pad", "ΟΔΟΣ", "Firefox"}));
  const auto kept =
      visible_apps(settings, std::span<const App>(catalog), [](const App& a) { return a.name; });
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].first, 2u);
  EXPECT_EQ(kept[3].first, 6u);

  // A word-final capital sigma is hidden only by the final form.
  settings.hidden_apps = {"οδοσ"};
  EXPECT_EQ(visible_names(settings, catalog).size(), catalog.size());
  settings.hidden_apps = {"οδος"};
  EXPECT_EQ(visible_names(settings, catalog).size(), catalog.size() - 1);

  // Everything hidden leaves the drawer empty; showing all brings the whole catalog back.
  for (const auto& app : catalog) set_app_visible(settings, app.name, false);
  EXPECT_TRUE(visible_names(settings, catalog).empty());
  show_all_apps(settings);
  EXPECT_EQ(visible_names(settings, catalog).size(), catalog.size());
}

TEST(HiddenAppFilter, the_final_sigma_looks_through_apostrophes_and_marks) {
  struct Case {
    const char* name;
    const char* lower;
  };
  const Case cases[] = {
      {"ΑΣ'Β", "ασ'β"},          // a letter follows beyond the apostrophe: not final
      {"Α'Σ", "α'ς"},            // a letter precedes before the apostrophe: final
      {"ΑΣ\u0301", "ας\u0301"},  // a combining accent after the last letter
      {"ΑΣ.ΤΕ", "ασ.τε"},
      {"'Σ", "'σ"},                // no cased letter before it
      {"ΑΣ \u039A", "ας \u03BA"},  // a blank ends the word
  };
  for (const auto& c : cases) EXPECT_EQ(lower_case_name(c.name), c.lower) << c.name;
}

}  // namespace
}  // namespace xr_stage::data
