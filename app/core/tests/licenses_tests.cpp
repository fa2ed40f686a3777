#include "app/core/licenses.h"

#include <gtest/gtest.h>

#include <set>

namespace app::core {
namespace {

TEST(Licenses, every_notice_has_its_text_in_the_resources) {
  for (const auto& notice : license_notices()) {
    const auto entry = load_license_entry(notice);
    EXPECT_EQ(entry.packages, QStringList{notice.package});
    EXPECT_GT(entry.paragraphs.join(QLatin1Char('\n')).size(), 200) << notice.asset.toStdString();
  }
}

TEST(Licenses, the_collector_is_added_once_and_lists_the_notices_in_order) {
  addLicenses();
  addLicenses();
  EXPECT_EQ(LicenseRegistry::shared().collectors(), 1u);
  const auto entries = LicenseRegistry::shared().entries();
  ASSERT_EQ(entries.size(), license_notices().size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].packages.front(), license_notices()[i].package);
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
