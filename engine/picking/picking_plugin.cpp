#include "engine/picking/picking_plugin.h"

#include <algorithm>
#include <chrono>

#include "engine/input/input_plugin.h"
#include "engine/time/time.h"
#include "engine/window/events.h"

namespace engine::picking {
namespace {

using Hovered = std::vector<std::pair<ecs::Entity, HitData>>;

// A press of one button on one entity, waiting for its release.
struct PressRecord {
  ecs::Entity entity;
  HitData hit;
  std::chrono::nanoseconds at{};
  bool dragging = false;
};

struct ButtonRecord {
  PointerButton button;
  std::vector<PressRecord> presses;
  glm::vec2 distance{0.0f};
};

struct PointerRecord {
  PointerId pointer;
  Hovered hovered;
  std::vector<ButtonRecord> buttons;

  ButtonRecord& button(PointerButton b) {
    for (auto& r : buttons) {
      if (r.button == b) return r;
    }
    return buttons.emplace_back(ButtonRecord{b, {}, {}});
  }
};

// What the event step remembers between frames (a resource).
struct PickingState {
  std::vector<PointerRecord> pointers;

  PointerRecord& of(PointerId p) {
    for (auto& r : pointers) {
      if (r.pointer == p) return r;
    }
    return pointers.emplace_back(PointerRecord{p, {}, {}});
  }
};

std::chrono::nanoseconds now(const ecs::World& world) {
  if (const auto* t = world.get_resource<time::Time>()) return t->elapsed();
  return std::chrono::steady_clock::now().time_since_epoch();
}

std::optional<PointerButton> pointer_button(input::MouseButton b) {
  switch (b.kind()) {
    case input::MouseButton::Left:
      return PointerButton::Primary;
    case input::MouseButton::Right:
      return PointerButton::Secondary;
    case input::MouseButton::Middle:
      return PointerButton::Middle;
    default:
      return std::nullopt;
  }
}

const HitData* find_hit(const Hovered& list, ecs::Entity e) {
  for (const auto& [entity, hit] : list) {
    if (entity == e) return &hit;
  }
  return nullptr;
}

// The mouse pointer follows the window messages and turns them into pointer input.
void mouse_pointer_input(ecs::World& world) {
  auto moves = world.read_messages<window::CursorMoved>();
  auto lefts = world.read_messages<window::CursorLeft>();
  auto buttons = world.read_messages<input::MouseButtonInput>();
  auto wheels = world.read_messages<input::MouseWheel>();
  std::optional<Location>* location = nullptr;
  for (auto [e, id, loc] : world.query<const PointerId, PointerLocation>()) {
    if (id == PointerId::mouse()) location = &loc.location;
  }
  if (!location) return;
  for (const auto& m : moves) {
    *location = Location{m.window, m.position};
    world.write_message(
        PointerInput{PointerId::mouse(), pointer_action::Move{m.delta.value_or(glm::vec2(0.0f))}});
  }
  for (const auto& l : lefts) {
    if (*location && (*location)->window == l.window) location->reset();
  }
  for (const auto& b : buttons) {
    const auto button = pointer_button(b.button);
    if (!button) continue;
    if (b.state == input::ButtonState::Pressed) {
      world.write_message(PointerInput{PointerId::mouse(), pointer_action::Press{*button}});
    } else {
      world.write_message(PointerInput{PointerId::mouse(), pointer_action::Release{*button}});
    }
  }
  for (const auto& w : wheels) {
    world.write_message(PointerInput{PointerId::mouse(), pointer_action::Scroll{w.unit, w.x, w.y}});
  }
}

// The hits of one pointer, top-most first, cut after the first entity that blocks.
Hovered hover_of(const ecs::World& world, PointerId pointer, const std::vector<PointerHits>& all) {
  std::vector<const PointerHits*> mine;
  for (const auto& h : all) {
    if (h.pointer == pointer) mine.push_back(&h);
  }
  std::stable_sort(mine.begin(), mine.end(),
                   [](const PointerHits* a, const PointerHits* b) { return a->order > b->order; });
  Hovered out;
  for (const PointerHits* h : mine) {
    for (const auto& [e, hit] : h->picks) {
      if (!world.is_alive(e) || find_hit(out, e)) continue;
      const Pickable p = world.get<Pickable>(e) ? *world.get<Pickable>(e) : Pickable{};
      if (p.is_hoverable) out.emplace_back(e, hit);
      if (p.should_block_lower) return out;
    }
  }
  return out;
}

struct Dispatcher {
  ecs::World& world;
  PointerRecord& record;
  std::optional<Location> location;

  template <class E>
  void send(ecs::Entity target, E event) {
    if (!world.is_alive(target)) return;
    world.trigger_targets(Pointer<E>{record.pointer, location, std::move(event)}, target);
  }

  void operator()(const pointer_action::Move& m) {
    const Hovered hovered = record.hovered;
    for (const auto& [e, hit] : hovered) send(e, Move{hit, m.delta});
    for (ButtonRecord& b : record.buttons) {
      if (b.presses.empty()) continue;
      b.distance += m.delta;
      auto presses = b.presses;  // observers may press or release meanwhile
      for (PressRecord& p : b.presses) {
        if (!p.dragging) {
          p.dragging = true;
          send(p.entity, DragStart{b.button, p.hit});
        }
      }
      for (const PressRecord& p : presses) send(p.entity, Drag{b.button, b.distance, m.delta});
    }
  }
  void operator()(const pointer_action::Press& p) {
    const Hovered hovered = record.hovered;
    ButtonRecord& b = record.button(p.button);
    b.presses.clear();
    b.distance = glm::vec2(0.0f);
    const auto at = now(world);
    for (const auto& [e, hit] : hovered) b.presses.push_back({e, hit, at, false});
    for (const auto& [e, hit] : hovered) send(e, Press{p.button, hit});
  }
  void operator()(const pointer_action::Release& r) {
    const Hovered hovered = record.hovered;
    ButtonRecord& b = record.button(r.button);
    const std::vector<PressRecord> presses = std::move(b.presses);
    const glm::vec2 distance = b.distance;
    b.presses.clear();
    b.distance = glm::vec2(0.0f);
    const auto at = now(world);
    for (const auto& [e, hit] : hovered) send(e, Release{r.button, hit});
    for (const auto& [e, hit] : hovered) {
      for (const PressRecord& p : presses) {
        if (p.entity == e) send(e, Click{r.button, hit, at - p.at});
      }
    }
    for (const PressRecord& p : presses) {
      if (p.dragging) send(p.entity, DragEnd{r.button, distance});
    }
  }
  void operator()(const pointer_action::Scroll& s) {
    const Hovered hovered = record.hovered;
    for (const auto& [e, hit] : hovered) send(e, Scroll{s.unit, s.x, s.y, hit});
  }
};

// Rebuilds the hover map from this frame's hits and triggers the pointer events.
void pointer_events(ecs::World& world) {
  const bool enabled = world.resource<PickingSettings>().is_enabled;
  std::vector<PointerHits> hits;
  std::vector<PointerInput> inputs;
  // Read either way, so that nothing of a disabled stretch is replayed later.
  for (const auto& h : world.read_messages<PointerHits>()) {
    if (enabled) hits.push_back(h);
  }
  for (const auto& i : world.read_messages<PointerInput>()) {
    if (enabled) inputs.push_back(i);
  }

  struct Known {
    PointerId id;
    std::optional<Location> location;
  };
  std::vector<Known> pointers;
  for (auto [e, id, loc] : world.query<const PointerId, ecs::Maybe<const PointerLocation>>()) {
    pointers.push_back({id, loc ? loc->location : std::nullopt});
  }
  for (const auto& i : inputs) {
    const bool known = std::any_of(pointers.begin(), pointers.end(),
                                   [&](const Known& k) { return k.id == i.pointer; });
    if (!known) pointers.push_back({i.pointer, std::nullopt});
  }

  HoverMap map;
  for (const Known& k : pointers) map.pointers.push_back({k.id, hover_of(world, k.id, hits)});
  world.insert_resource(map);

  auto& state = world.resource_mut<PickingState>();
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    PointerRecord& record = state.of(pointers[i].id);
    Dispatcher d{world, record, pointers[i].location};
    const Hovered previous = std::move(record.hovered);
    record.hovered = map.pointers[i].hovered;
    for (const auto& [e, hit] : previous) {
      if (!find_hit(record.hovered, e)) d.send(e, Out{hit});
    }
    for (const auto& [e, hit] : record.hovered) {
      if (!find_hit(previous, e)) d.send(e, Over{hit});
    }
    for (const auto& input : inputs) {
      if (input.pointer == record.pointer) std::visit(d, input.action);
    }
  }
}

}  // namespace

const std::vector<std::pair<ecs::Entity, HitData>>* HoverMap::get(PointerId pointer) const {
  for (const auto& entry : pointers) {
    if (entry.pointer == pointer) return entry.hovered.empty() ? nullptr : &entry.hovered;
  }
  return nullptr;
}

bool HoverMap::is_hovered(ecs::Entity e) const {
  return std::any_of(pointers.begin(), pointers.end(),
                     [e](const Entry& entry) { return find_hit(entry.hovered, e) != nullptr; });
}

void PickingPlugin::build(app::App& app) {
  app.add_message<PointerInput>()
      .add_message<PointerHits>()
      .add_message<window::CursorMoved>()
      .add_message<window::CursorLeft>()
      .add_message<input::MouseButtonInput>()
      .add_message<input::MouseWheel>()
      .init_resource<HoverMap>()
      .init_resource<PickingSettings>()
      .init_resource<PickingState>();
  app.world().spawn(PointerId::mouse(), PointerLocation{});
  app.add_systems(app::PreUpdate,
                  app::system(mouse_pointer_input)
                      .named("engine::picking::mouse_pointer")
                      .after(input::input_system_name),
                  app::system(pointer_events)
                      .named("engine::picking::pointer_events")
                      .after("engine::picking::mouse_pointer"));
}

}  // namespace engine::picking
