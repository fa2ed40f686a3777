#include "app/core/licenses.h"

#include <gtest/gtest.h>

#include <set>

namespace app::core {
namespace {

TEST(Licenses, every_notice_has_its_text_in_the_resources) {
  for (const auto* notices : {&license_notices(), &glasses_license_notices()}) {
    for (const auto& notice : *notices) {
      const auto entry = load_license_entry(notice);
      EXPECT_EQ(entry.packages, QStringList{notice.package});
      EXPECT_GT(entry.paragraphs.join(QLatin1Char('\n')).size(), 200) << notice.asset.toStdString();
    }
  }
}

TEST(Licenses, each_collector_is_added_once_and_lists_its_notices_in_order) {
  addLicenses();
  addGlassesLicenses();
  addLicenses();
  addGlassesLicenses();
  EXPECT_EQ(LicenseRegistry::shared().collectors(), 2u);
  const auto entries = LicenseRegistry::shared().entries();
  std::vector<LicenseNotice> expected = license_notices();
  expected.insert(expected.end(), glasses_license_notices().begin(),
                  glasses_license_notices().end());
  ASSERT_EQ(entries.size(), expected.size());
  std::set<QString> packages;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].packages.front(), expected[i].package);
    EXPECT_TRUE(packages.insert(expected[i].package).second) << "listed twice";
  }
  // One paragraph a line of the notice.
  EXPECT_EQ(entries.front().paragraphs.front(),
            "Qt 6 (Qt Base, Qt Declarative, Qt Quick Controls, Qt WebSockets)");
}

TEST(Licenses, a_missing_notice_gives_an_empty_text_not_a_failure) {
  const auto entry = load_license_entry({"nothing", "assets/licenses/none"});
  EXPECT_EQ(entry.paragraphs, QStringList{QString()});
}

}  // namespace
}  // namespace app::core
