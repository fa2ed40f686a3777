#include "app/core/locator.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/licenses.h"
#include "app/core/window_manager.h"

namespace app::core {
namespace {

struct First {
  std::vector<int>* ends;
  ~First() { ends->push_back(1); }
};
struct Second {
  std::vector<int>* ends;
  ~Second() { ends->push_back(2); }
};

TEST(Locator, keeps_the_registration_order_and_drops_the_last_first) {
  std::vector<int> ends;
  Locator locator;
  locator.add(std::make_unique<First>(&ends), "First");
  locator.add(std::make_unique<Second>(&ends), "Second");
  EXPECT_EQ(locator.order(), QStringList({"First", "Second"}));
  EXPECT_EQ(locator.get<Second>().ends, &ends);
  locator.clear();
  EXPECT_EQ(ends, std::vector<int>({2, 1}));
  EXPECT_EQ(locator.find<First>(), nullptr);
}

TEST(Locator, get_or_add_registers_once_even_when_threads_ask_together) {
  std::vector<int> ends;
  Locator locator;
  std::atomic<int> made{0};
  std::vector<First*> seen(8);
  std::vector<std::jthread> askers;
  for (auto& slot : seen) {
    askers.emplace_back([&] {
      slot = &locator.get_or_add<First>("First", [&] {
        ++made;
        return std::make_unique<First>(&ends);
      });
    });
  }
  askers.clear();
  EXPECT_EQ(made, 1);
  for (First* one : seen) EXPECT_EQ(one, &locator.get<First>());
  EXPECT_EQ(locator.order(), QStringList({"First"}));
  // After a clear the next caller gets a fresh one, never the one that ended.
  locator.clear();
  EXPECT_EQ(ends, std::vector<int>({1}));
  locator.get_or_add<First>("First", [&] { return std::make_unique<First>(&ends); });
  EXPECT_EQ(locator.order(), QStringList({"First"}));
}

TEST(Locator, a_share_keeps_its_service_past_a_clear) {
  std::vector<int> ends;
  Locator locator;
  locator.add(std::make_unique<First>(&ends), "First");
  std::shared_ptr<First> kept = locator.share<First>();
  locator.clear();
  EXPECT_EQ(locator.find<First>(), nullptr);
  EXPECT_TRUE(ends.empty());
  kept.reset();
  EXPECT_EQ(ends, std::vector<int>({1}));
  EXPECT_EQ(locator.share<Second>(), nullptr);
}

TEST(Locator, a_service_ending_in_the_clear_may_fetch_one_registered_before_it) {
  struct Late {
    Locator* locator;
    bool* found;
    ~Late() { *found = locator->find<First>() != nullptr; }
  };
  std::vector<int> ends;
  bool found = false;
  Locator locator;
  locator.add(std::make_unique<First>(&ends), "First");
  locator.add(std::make_unique<Late>(&locator, &found), "Late");
  locator.clear();
  EXPECT_TRUE(found);
  EXPECT_EQ(ends, std::vector<int>({1}));
}

// The process's objects that callers fetch through their accessors: each is the locator's, and
// after a clear the next caller gets a fresh one, never the one that ended.
TEST(Locator, every_accessor_hands_out_the_locators_instance_and_a_fresh_one_after_a_clear) {
  struct Accessor {
    const char* name;
    std::function<const void*()> fetch;
    std::function<void()> mark;
    std::function<bool()> marked;
  };
  QObject host;
  const std::vector<Accessor> accessors{
      {"Presenters", [] { return &dialogs::Presenters::shared(); },
       [&] { dialogs::Presenters::shared().setHost(&host); },
       [] { return dialogs::Presenters::shared().host() != nullptr; }},
      {"S", [] { return &l10n::S::instance(); }, [] { l10n::S::instance().preheat(QString("en")); },
       [] { return l10n::S::instance().has_current(); }},
      {"WindowManager", [] { return &WindowManager::shared(); },
       [] { WindowManager::shared().set_prevent_close(true); },
       [] { return WindowManager::shared().is_prevent_close(); }},
      {"LicenseRegistry", [] { return &LicenseRegistry::shared(); },
       [] { LicenseRegistry::shared().add_collector([] { return std::vector<LicenseEntry>{}; }); },
       [] { return LicenseRegistry::shared().collectors() > 0; }},
  };
  auto& locator = Locator::instance();
  for (const auto& accessor : accessors) {
    locator.clear();
    const void* first = accessor.fetch();
    // With what it relies on registered before it (the presenters' messages follow the texts).
    EXPECT_EQ(locator.order().last(), accessor.name);
    EXPECT_EQ(accessor.fetch(), first) << accessor.name;
    accessor.mark();
    ASSERT_TRUE(accessor.marked()) << accessor.name;
    locator.clear();
    EXPECT_FALSE(accessor.marked()) << accessor.name << " kept its state past the clear";
    EXPECT_EQ(locator.order().last(), accessor.name);
  }
  locator.clear();
}

TEST(Locator, a_type_never_registered_is_not_found) {
  Locator locator;
  EXPECT_EQ(locator.find<First>(), nullptr);
  EXPECT_DEATH(locator.get<First>(), "service not registered");
}

}  // namespace
}  // namespace app::core
