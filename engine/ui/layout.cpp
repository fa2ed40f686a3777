// Layout of UI trees: sizes from the leaves up where a node is automatic, places from the roots
// down, in row or column stacks with gaps, growth, justification and cross-axis alignment, and
// absolute nodes in their parent's padding box.

#include <algorithm>
#include <unordered_map>

#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {

std::optional<float> Val::resolve(float parent) const {
  switch (kind) {
    case Kind::Px:
      return value;
    case Kind::Percent:
      return parent * value / 100.0f;
    case Kind::Auto:
      break;
  }
  return std::nullopt;
}

namespace detail {
namespace {

float px(const Val& v, float parent) { return v.resolve(parent).value_or(0.0f); }

struct Sides {
  float left = 0, right = 0, top = 0, bottom = 0;
  glm::vec2 sum() const { return {left + right, top + bottom}; }
};
Sides sides(const UiRect& r, float parent_width) {
  // As in CSS, every side of margins and paddings is relative to the parent's width.
  return {px(r.left, parent_width), px(r.right, parent_width), px(r.top, parent_width),
          px(r.bottom, parent_width)};
}

class Layout {
 public:
  Layout(ecs::World& world, UiPass& pass) : world_(world), pass_(pass) {}

  // The border-box size of a node within a parent content box of `avail` (none: unknown).
  glm::vec2 measure(ecs::Entity e, std::optional<glm::vec2> avail) {
    const Node* n = world_.get<Node>(e);
    if (!n || n->display == Display::None) return {0, 0};
    const float aw = avail ? avail->x : 0.0f, ah = avail ? avail->y : 0.0f;
    std::optional<float> w = avail ? n->width.resolve(aw) : px_only(n->width);
    std::optional<float> h = avail ? n->height.resolve(ah) : px_only(n->height);
    const glm::vec2 frame = sides(n->padding, aw).sum() + sides(n->border, aw).sum();
    if (!w || !h) {
      const glm::vec2 content = content_size(e, *n, w ? std::optional(*w - frame.x) : std::nullopt);
      if (!w) w = content.x + frame.x;
      if (!h) h = content.y + frame.y;
    }
    return {std::max(*w, 0.0f), std::max(*h, 0.0f)};
  }

  void place(ecs::Entity e, glm::vec2 pos, glm::vec2 size, float parent_width) {
    const Node* n = world_.get<Node>(e);
    if (!n) return;
    const Sides border = sides(n->border, parent_width);
    const Sides pad = sides(n->padding, parent_width);
    pass_.computed.emplace_back(
        e, ComputedNode{pos, size, {border.left, border.right, border.top, border.bottom}});
    if (const Text* t = world_.get<Text>(e)) {
      const float inner_w = size.x - border.left - border.right - pad.left - pad.right;
      if (auto layout = text_layout(e, *t, inner_w)) {
        pass_.texts.emplace_back(e, pos + glm::vec2(border.left + pad.left, border.top + pad.top),
                                 std::move(*layout));
      }
    }
    const glm::vec2 padding_origin = pos + glm::vec2(border.left, border.top);
    const glm::vec2 padding_size =
        size - glm::vec2(border.left + border.right, border.top + border.bottom);
    const glm::vec2 inner_origin = padding_origin + glm::vec2(pad.left, pad.top);
    const glm::vec2 inner = glm::max(padding_size - pad.sum(), glm::vec2(0));

    const bool row = n->flex_direction == FlexDirection::Row;
    const int main = row ? 0 : 1, cross = row ? 1 : 0;
    const float gap = row ? px(n->column_gap, inner.x) : px(n->row_gap, inner.y);

    struct Item {
      ecs::Entity e;
      glm::vec2 size;
      Sides margin;
      float grow;
      bool auto_cross;
    };
    std::vector<Item> items;
    for (ecs::Entity c : world_.children_of(e)) {
      const Node* cn = world_.get<Node>(c);
      if (!cn || cn->display == Display::None) continue;
      if (cn->position_type == PositionType::Absolute) {
        place_absolute(c, *cn, padding_origin, padding_size);
        continue;
      }
      const bool auto_cross = (row ? cn->height : cn->width).kind == Val::Kind::Auto;
      items.push_back(
          {c, measure(c, inner), sides(cn->margin, inner.x), cn->flex_grow, auto_cross});
    }
    const auto outer_main = [&](const Item& it) {
      return it.size[main] +
             (row ? it.margin.left + it.margin.right : it.margin.top + it.margin.bottom);
    };
    float used = items.empty() ? 0.0f : gap * static_cast<float>(items.size() - 1);
    float grow = 0;
    for (const auto& it : items) {
      used += outer_main(it);
      grow += std::max(it.grow, 0.0f);
    }
    float free = inner[main] - used;
    if (free > 0 && grow > 0) {
      for (auto& it : items) it.size[main] += free * std::max(it.grow, 0.0f) / grow;
      free = 0;
    }
    float cursor = 0, spacing = gap;
    if (free > 0) {
      switch (n->justify_content) {
        case JustifyContent::Center:
          cursor = free / 2;
          break;
        case JustifyContent::End:
          cursor = free;
          break;
        case JustifyContent::SpaceBetween:
          if (items.size() > 1) spacing += free / static_cast<float>(items.size() - 1);
          break;
        case JustifyContent::Start:
          break;
      }
    }
    for (auto& it : items) {
      const float m_before = row ? it.margin.left : it.margin.top;
      const float c_before = row ? it.margin.top : it.margin.left;
      const float c_after = row ? it.margin.bottom : it.margin.right;
      const float room = inner[cross] - c_before - c_after;
      if (n->align_items == AlignItems::Stretch && it.auto_cross)
        it.size[cross] = std::max(room, 0.0f);
      float offset = 0;
      if (n->align_items == AlignItems::Center) offset = (room - it.size[cross]) / 2;
      if (n->align_items == AlignItems::End) offset = room - it.size[cross];
      glm::vec2 p = inner_origin;
      p[main] += cursor + m_before;
      p[cross] += c_before + offset;
      place(it.e, p, it.size, inner.x);
      cursor += outer_main(it) + spacing;
    }
  }

  void place_absolute(ecs::Entity e, const Node& n, glm::vec2 origin, glm::vec2 box) {
    glm::vec2 size = measure(e, box);
    const auto l = n.left.resolve(box.x), r = n.right.resolve(box.x);
    const auto t = n.top.resolve(box.y), b = n.bottom.resolve(box.y);
    if (n.width.kind == Val::Kind::Auto && l && r) size.x = std::max(box.x - *l - *r, 0.0f);
    if (n.height.kind == Val::Kind::Auto && t && b) size.y = std::max(box.y - *t - *b, 0.0f);
    const Sides m = sides(n.margin, box.x);
    glm::vec2 p = origin;
    p.x += l ? *l + m.left : r ? box.x - *r - size.x - m.right : m.left;
    p.y += t ? *t + m.top : b ? box.y - *b - size.y - m.bottom : m.top;
    place(e, p, size, box.x);
  }

 private:
  static std::optional<float> px_only(const Val& v) {
    return v.kind == Val::Kind::Px ? std::optional(v.value) : std::nullopt;
  }

  glm::vec2 content_size(ecs::Entity e, const Node& n, std::optional<float> inner_width) {
    if (const Text* t = world_.get<Text>(e)) {
      if (auto layout = text_layout(e, *t, inner_width)) return layout->size;
    }
    const bool row = n.flex_direction == FlexDirection::Row;
    glm::vec2 size(0);
    int count = 0;
    for (ecs::Entity c : world_.children_of(e)) {
      const Node* cn = world_.get<Node>(c);
      if (!cn || cn->display == Display::None || cn->position_type == PositionType::Absolute) {
        continue;
      }
      const glm::vec2 s = measure(c, std::nullopt);
      const Sides m = sides(cn->margin, 0.0f);
      const glm::vec2 outer = s + m.sum();
      if (row) {
        size.x += outer.x;
        size.y = std::max(size.y, outer.y);
      } else {
        size.y += outer.y;
        size.x = std::max(size.x, outer.x);
      }
      ++count;
    }
    if (count > 1) {
      if (row)
        size.x += px(n.column_gap, 0.0f) * static_cast<float>(count - 1);
      else
        size.y += px(n.row_gap, 0.0f) * static_cast<float>(count - 1);
    }
    if (count == 0) {
      if (const ImageNode* img = world_.get<ImageNode>(e)) {
        const auto* images = world_.get_resource<assets::Assets<render::Image>>();
        if (const render::Image* i = images ? images->get(img->image) : nullptr) {
          size = {static_cast<float>(i->width), static_cast<float>(i->height)};
        }
      }
    }
    return size;
  }

  std::optional<text::TextLayout> text_layout(ecs::Entity, const Text& t,
                                              std::optional<float> max_width) {
    auto* atlases = world_.get_resource_mut<text::FontAtlases>();
    auto* fonts = world_.get_resource<assets::Assets<text::Font>>();
    auto* images = world_.get_resource_mut<assets::Assets<render::Image>>();
    if (!atlases || !fonts || !images) return std::nullopt;
    assets::AssetId<text::Font> id = t.font.id();
    if (!t.font) {
      const auto* d = world_.get_resource<text::DefaultFont>();
      if (!d || !d->font) return std::nullopt;
      id = d->font.id();
    }
    const text::Font* font = fonts->get(id);
    if (!font) return std::nullopt;
    // A width of a fraction of a pixel more than the text needs must not wrap it again.
    if (max_width) *max_width += 0.5f;
    return atlases->layout(*font, id, t.text, t.font_size, max_width, *images);
  }

  ecs::World& world_;
  UiPass& pass_;
};

}  // namespace

void run_layout(ecs::World& world, UiPass& pass) {
  struct Root {
    ecs::Entity e;
    ecs::Entity camera;
    glm::vec2 target;
  };
  std::vector<Root> roots;
  std::optional<ecs::Entity> fallback = default_camera(world);
  for (auto [e, node] : world.query<const Node>()) {
    const auto parent = world.parent_of(e);
    if (parent && world.has<Node>(*parent)) continue;
    const auto* tc = world.get<UiTargetCamera>(e);
    const std::optional<ecs::Entity> cam = tc ? std::optional(tc->camera) : fallback;
    const auto* c = cam ? world.get<render::Camera>(*cam) : nullptr;
    if (!c || !c->target_size) continue;
    roots.push_back({e, *cam, glm::vec2(*c->target_size)});
  }
  std::sort(roots.begin(), roots.end(),
            [](const Root& a, const Root& b) { return a.e.index < b.e.index; });
  Layout layout(world, pass);
  for (const auto& r : roots) {
    const Node& n = *world.get<Node>(r.e);
    if (n.display == Display::None) continue;
    pass.roots.emplace_back(r.e, r.camera);
    // An absolute root is placed by its insets within the whole target, as a child would be
    // within its parent: right and bottom count, and an automatic size fits the content.
    if (n.position_type == PositionType::Absolute) {
      layout.place_absolute(r.e, n, {0, 0}, r.target);
      continue;
    }
    const glm::vec2 size(n.width.resolve(r.target.x).value_or(r.target.x),
                         n.height.resolve(r.target.y).value_or(r.target.y));
    const Sides m = sides(n.margin, r.target.x);
    const glm::vec2 pos(px(n.left, r.target.x) + m.left, px(n.top, r.target.y) + m.top);
    layout.place(r.e, pos, size, r.target.x);
  }
}

std::optional<ecs::Entity> default_camera(ecs::World& world) {
  std::optional<ecs::Entity> best;
  std::int32_t best_order = 0;
  for (auto [e, cam] : world.query<const render::Camera>()) {
    if (world.has<IsDefaultUiCamera>(e)) return e;
    if (cam.is_active && (!best || cam.order > best_order)) {
      best = e;
      best_order = cam.order;
    }
  }
  return best;
}

}  // namespace detail
}  // namespace engine::ui
