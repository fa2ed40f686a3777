#include "xr_stage/stage_plugins/diagonstic_manager/diagonstic_manager.h"

#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/stage_plugins/diagonstic_manager/diagnostics_store.h"

namespace xr_stage::stage_plugins::diagonstic_manager {
namespace {

using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::picking::Pointer;
namespace ui = engine::ui;

constexpr std::size_t kSamples = 120;
constexpr double kFrameSmoothing = 2.0 / 121.0;
constexpr double kEntitySmoothing = 2.0 / 21.0;
constexpr float kPanelOffset = 32.0f;  // logical pixels from the top and right edges
// A longer press is the end of a drag, not a click.
constexpr std::chrono::milliseconds kClickLimit{250};
constexpr std::chrono::seconds kRebuildPeriod{1};

/// Marks a panel whose nodes exist.
struct DiagnosticsOverlayBuilt {};

std::vector<Entity> overlay_planes(World& world) {
  std::vector<Entity> out;
  for (auto [e, r] : world.query<const DiagnosticsOverlayRoot>()) out.push_back(e);
  return out;
}

ui::Text panel_text(World& world, std::string text) {
  const auto style = world.get_resource<DiagnosticsOverlayTextStyle>()
                         ? *world.get_resource<DiagnosticsOverlayTextStyle>()
                         : DiagnosticsOverlayTextStyle{};
  return ui::Text{.text = std::move(text), .font_size = style.font_size, .color = style.color};
}

// Shows the standard panel at start when the user asked for it.
void startup(World& world) {
  const auto* settings = world.get_resource<persistent_store::Persistent<data::AppSettings>>();
  if (!settings || !settings->get().show_system_info) return;
  world.commands().spawn(DiagnosticsOverlayPanel::standard());
}

// A repeating one-second timer on the app's clock.
engine::app::Condition every_rebuild_period() {
  return [since = engine::time::Duration{}](World& world) mutable {
    const auto* time = world.get_resource<engine::time::Time>();
    if (!time) return false;
    since += time->delta();
    if (since < kRebuildPeriod) return false;
    since -= kRebuildPeriod;
    if (since >= kRebuildPeriod) since = {};
    return true;
  };
}

void bring_diagnostics_overlay_to_front(Trigger<Pointer<engine::picking::Press>> trigger,
                                        World& world) {
  const Entity panel = trigger.target();
  if (!world.has<DiagnosticsOverlayPanel>(panel)) return;
  trigger.propagate(false);
  const auto planes = overlay_planes(world);
  if (planes.size() != 1) return;
  world.remove_parent(panel);
  (void)world.set_parent(panel, planes.front());
}

void drag_diagnostics_overlay_by_header(Trigger<Pointer<engine::picking::Drag>> trigger,
                                        World& world) {
  const Entity header = trigger.target();
  const auto parent = world.parent_of(header);
  if (!world.has<DiagnosticsOverlayHeader>(header) || !parent) return;
  trigger.propagate(false);
  if (!world.has<DiagnosticsOverlayPanel>(*parent)) return;
  auto* node = world.get_mut<ui::Node>(*parent);
  if (!node) return;
  // No clamping: a panel may be dragged partly out of the window and back.
  const glm::vec2 delta = trigger->event.delta;
  if (node->top.kind == ui::Val::Kind::Px) node->top.value += delta.y;
  if (node->right.kind == ui::Val::Kind::Px) node->right.value -= delta.x;
}

void collapse_diagnostics_overlay_on_header_click(Trigger<Pointer<engine::picking::Click>> trigger,
                                                  World& world) {
  if (trigger->event.duration > kClickLimit) return;
  const Entity header = trigger.target();
  const auto parent = world.parent_of(header);
  if (!world.has<DiagnosticsOverlayHeader>(header) || !parent) return;
  trigger.propagate(false);
  if (!world.has<DiagnosticsOverlayPanel>(*parent)) return;
  const auto children = world.children_of(*parent);
  for (Entity child : std::vector<Entity>(children.begin(), children.end())) {
    if (!world.has<DiagnosticsOverlayContents>(child)) continue;
    if (auto* node = world.get_mut<ui::Node>(child)) {
      node->display = node->display == ui::Display::None ? ui::Display::Flex : ui::Display::None;
    }
    return;
  }
}

}  // namespace

DiagnosticsOverlayPanel DiagnosticsOverlayPanel::standard() {
  using S = DiagnosticStatistic;
  return {"Diagnostics",
          {{"fps", S::Smoothed, 1},
           {"frame_time", S::Smoothed, 1},
           {"process/cpu_usage", S::Smoothed, 1},
           {"process/mem_usage", S::Smoothed, 1},
           {"system/cpu_usage", S::Smoothed, 1},
           {"system/mem_usage", S::Smoothed, 1},
           {"entity_count", S::Latest, 0}}};
}

std::string diagnostic_value_text(World& world, const DiagnosticsOverlayEntry& entry) {
  const auto* store = world.get_resource<DiagnosticsStore>();
  const Measurement* m = store ? store->get(entry.path) : nullptr;
  if (!m) return "Missing";
  std::optional<double> value;
  switch (entry.statistic) {
    case DiagnosticStatistic::Latest:
      value = m->latest();
      break;
    case DiagnosticStatistic::Average:
      value = m->average();
      break;
    case DiagnosticStatistic::Smoothed:
      value = m->smoothed();
      break;
  }
  if (!value) return "No sample" + m->suffix();
  return fmt::format("{:.{}f}{}", *value, entry.decimals, m->suffix());
}

namespace {

void build_diagnostics_overlay_plane(World& world) {
  ui::Node plane;
  plane.width = ui::Val::percent(100);
  plane.height = ui::Val::percent(100);
  // Pointer events pass through the plane to the scene.
  world.commands().spawn(plane, DiagnosticsOverlayRoot{}, engine::picking::Pickable::ignore());
}

void build_diagnostics_overlay_ui(World& world) {
  std::vector<Entity> fresh;
  for (auto [e, p] :
       world
           .query<const DiagnosticsOverlayPanel, engine::ecs::Without<DiagnosticsOverlayBuilt>>()) {
    fresh.push_back(e);
  }
  if (fresh.empty()) return;
  const auto planes = overlay_planes(world);
  if (planes.size() != 1) return;
  auto commands = world.commands();
  for (Entity panel : fresh) {
    ui::Node node;
    node.position_type = ui::PositionType::Absolute;
    node.right = ui::Val::px(kPanelOffset);
    node.top = ui::Val::px(kPanelOffset);
    node.flex_direction = ui::FlexDirection::Column;
    const std::string title = world.get<DiagnosticsOverlayPanel>(panel)->title;
    // The pointer events bubble from the node under the pointer through its ancestors, calling
    // the observers of each entity on the way, so the observers sit on the panel and its header.
    commands.entity(panel)
        .insert(node, DiagnosticsOverlayBuilt{})
        .set_parent(planes.front())
        .observe(bring_diagnostics_overlay_to_front);

    ui::Node header_node;
    header_node.padding = ui::UiRect::all(ui::Val::px(4));
    const Entity header =
        commands
            .spawn(header_node, DiagnosticsOverlayHeader{},
                   ui::BackgroundColor{ui::Color::rgba_u8(17, 24, 39).with_alpha(0.75f)},
                   engine::ecs::Parent(panel))
            .observe(drag_diagnostics_overlay_by_header)
            .observe(collapse_diagnostics_overlay_on_header_click)
            .id();
    commands.spawn(ui::Node{}, panel_text(world, title), engine::ecs::Parent(header));

    ui::Node table;
    table.flex_direction = ui::FlexDirection::Column;
    table.padding = ui::UiRect::all(ui::Val::px(4));
    commands.spawn(table, DiagnosticsOverlayContents{},
                   ui::BackgroundColor{ui::Color::rgba_u8(75, 85, 99).with_alpha(0.75f)},
                   engine::ecs::Parent(panel));
  }
}

void rebuild_diagnostics_list(World& world) {
  struct Table {
    Entity table;
    std::vector<DiagnosticsOverlayEntry> entries;
  };
  std::vector<Table> tables;
  for (auto [e, c] : world.query<const DiagnosticsOverlayContents>()) {
    const auto parent = world.parent_of(e);
    const auto* panel = parent ? world.get<DiagnosticsOverlayPanel>(*parent) : nullptr;
    if (panel) tables.push_back({e, panel->entries});
  }
  for (const auto& t : tables) {
    world.despawn_descendants(t.table);
    auto commands = world.commands();
    std::uint32_t r = 1;
    for (const auto& entry : t.entries) {
      ui::Node row;
      row.flex_direction = ui::FlexDirection::Row;
      row.column_gap = ui::Val::px(12);
      const Entity row_entity = commands.spawn(row, engine::ecs::Parent(t.table)).id();
      commands.spawn(ui::Node{}, DiagnosticsOverlayCell{r, 1}, panel_text(world, entry.path),
                     engine::ecs::Parent(row_entity));
      commands.spawn(ui::Node{}, DiagnosticsOverlayCell{r, 2},
                     panel_text(world, diagnostic_value_text(world, entry)),
                     engine::ecs::Parent(row_entity));
      ++r;
    }
  }
}

}  // namespace

void DiagnosticManagerPlugin::build(engine::app::App& app) {
  using namespace engine::app;
  add_frame_time_diagnostics(app, kSamples, kFrameSmoothing);
  add_entity_count_diagnostics(app, kSamples, kEntitySmoothing);
  add_system_information_diagnostics(app);
  app.init_resource<DiagnosticsOverlayTextStyle>();
  app.add_systems(Startup, system(startup).named("diagnostics_startup"));
  app.add_systems(PreStartup,
                  system(build_diagnostics_overlay_plane).named("build_diagnostics_overlay_plane"));
  app.add_systems(PreUpdate,
                  system(build_diagnostics_overlay_ui).named("build_diagnostics_overlay_ui"));
  app.add_systems(Update, system(rebuild_diagnostics_list)
                              .run_if(every_rebuild_period())
                              .named("rebuild_diagnostics_list"));
}

}  // namespace xr_stage::stage_plugins::diagonstic_manager
