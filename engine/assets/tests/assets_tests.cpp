#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_plugin.h"
#include "engine/assets/assets.h"

namespace engine::assets {
namespace {

struct Mesh {
  std::string name;
};
using Event = AssetEvent<Mesh>;
using Kind = Event::Kind;

// An app with Mesh assets and a reader that keeps every asset event it sees.
struct MeshApp : app::App {
  MeshApp() {
    init_asset<Mesh>(*this);
    init_asset<Mesh>(*this);  // a second registration changes nothing
    add_systems(app::First, app::system([this](ecs::World& w) {
                              for (const Event& e : w.read_messages<Event>()) seen.push_back(e);
                            }).after("update_messages"));
  }
  Assets<Mesh>& meshes() { return world().resource_mut<Assets<Mesh>>(); }
  std::vector<Event> seen;
};

TEST(AssetStore, handles_keep_an_asset_alive_until_the_last_is_dropped) {
  MeshApp app;
  auto handle = std::make_optional(app.meshes().add(Mesh{"quad"}));
  const auto id = handle->id();
  Handle<Mesh> copy = *handle;
  app.update();
  handle.reset();
  app.update();
  ASSERT_NE(app.meshes().get(copy), nullptr);
  EXPECT_EQ(app.meshes().get(copy)->name, "quad");

  copy = Handle<Mesh>();
  EXPECT_TRUE(app.meshes().contains(id));  // freed at the next asset update, not mid-frame
  app.update();
  EXPECT_FALSE(app.meshes().contains(id));
  EXPECT_FALSE(app.meshes().strong_handle(id).has_value());
  app.update();
  EXPECT_EQ(app.seen,
            (std::vector<Event>{{Kind::Added, id}, {Kind::Unused, id}, {Kind::Removed, id}}));
}

TEST(AssetStore, modified_and_removed_are_reported_and_ids_are_never_reused) {
  MeshApp app;
  Handle<Mesh> a = app.meshes().add(Mesh{"a"});
  const AssetId<Mesh> a_id = a.id();
  app.meshes().get_mut(a)->name = "a2";
  auto taken = app.meshes().remove(a.id());
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->name, "a2");
  Handle<Mesh> b = app.meshes().add(Mesh{"b"});
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(app.meshes().get(a), nullptr);  // a handle of a removed asset finds nothing
  app.update();
  a = Handle<Mesh>();  // dropping it later reports nothing more
  app.update();
  app.update();
  EXPECT_EQ(app.seen, (std::vector<Event>{{Kind::Added, a_id},
                                          {Kind::Modified, a_id},
                                          {Kind::Removed, a_id},
                                          {Kind::Added, b.id()}}));
}

TEST(AssetStore, handles_may_be_dropped_on_other_threads_and_outlive_the_store) {
  Handle<Mesh> outlives;
  {
    MeshApp app;
    Handle<Mesh> h = app.meshes().add(Mesh{"far"});
    outlives = app.meshes().add(Mesh{"kept"});
    const auto id = h.id();
    std::thread([moved = std::move(h)]() mutable { moved = Handle<Mesh>(); }).join();
    app.update();
    EXPECT_FALSE(app.meshes().contains(id));
    EXPECT_EQ(app.meshes().size(), 1u);
  }
  outlives = Handle<Mesh>();  // the store is gone; dropping is still safe
  EXPECT_FALSE(outlives.valid());
}

TEST(AssetStore, the_store_counts_as_changed_only_when_tracking_did_something) {
  MeshApp app;
  std::vector<bool> changed;
  app.add_systems(app::Update,
                  [&](ecs::World& w) { changed.push_back(w.resource_changed<Assets<Mesh>>()); });
  app.update();  // first run: the store is new
  app.update();
  auto h = app.meshes().add(Mesh{"x"});  // write access from outside: a change
  app.update();                          // the Added event is handed out in Last: a change
  app.update();
  app.update();  // nothing to do
  EXPECT_EQ(changed, (std::vector<bool>{true, false, true, true, false}));
}

TEST(AssetPlugin, inserts_its_settings) {
  app::App app;
  app.add_plugins(AssetPlugin({"data", UnapprovedPathMode::Allow}));
  EXPECT_EQ(app.world().resource<AssetSettings>().file_path, "data");
  EXPECT_EQ(app.world().resource<AssetSettings>().unapproved_path_mode, UnapprovedPathMode::Allow);
}

}  // namespace
}  // namespace engine::assets
