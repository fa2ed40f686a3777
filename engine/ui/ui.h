#pragma once
// UI nodes: boxes laid out in a camera target's pixels (origin top-left) and drawn by the render
// layer over that camera's picture. A root node fills its target unless sized; children stack
// in a row or a column, or sit at absolute offsets inside their parent. Nodes carry a
// background, a border with rounded corners, an image or a text.
//
//   commands.spawn(Node{.width = Val::px(200), .flex_direction = FlexDirection::Column},
//                  BackgroundColor{Color::rgba(0, 0, 0, 0.5f)}, BorderRadius::all(8));

#include <cstdint>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/text/text.h"

namespace engine::ui {

using render::Color;

/// A length: automatic, pixels, or a percentage of the parent's content box.
struct Val {
  enum class Kind { Auto, Px, Percent };
  Kind kind = Kind::Auto;
  float value = 0.0f;

  static constexpr Val auto_() { return {}; }
  static constexpr Val px(float v) { return {Kind::Px, v}; }
  static constexpr Val percent(float v) { return {Kind::Percent, v}; }
  /// The length within `parent` pixels; none for Auto.
  std::optional<float> resolve(float parent) const;
};

/// Four lengths around a box.
struct UiRect {
  Val left, right, top, bottom;
  static constexpr UiRect all(Val v) { return {v, v, v, v}; }
  static constexpr UiRect axes(Val horizontal, Val vertical) {
    return {horizontal, horizontal, vertical, vertical};
  }
};

enum class PositionType { Relative, Absolute };
enum class FlexDirection { Row, Column };
enum class JustifyContent { Start, Center, End, SpaceBetween };
enum class AlignItems { Start, Center, End, Stretch };
enum class Display { Flex, None };

/// A UI box and its layout rules. Absolute nodes are placed by left/top (or right/bottom) in
/// their parent's padding box and take no room in the stack.
struct Node {
  Display display = Display::Flex;
  PositionType position_type = PositionType::Relative;
  Val width, height;
  Val left, right, top, bottom;
  UiRect margin, padding, border;
  FlexDirection flex_direction = FlexDirection::Row;
  JustifyContent justify_content = JustifyContent::Start;
  AlignItems align_items = AlignItems::Start;
  Val row_gap, column_gap;
  /// Share of the stack's free space this node takes (0: none).
  float flex_grow = 0.0f;
};

/// Where layout put a node: its border box in target pixels.
struct ComputedNode {
  glm::vec2 position{0.0f};  // top-left
  glm::vec2 size{0.0f};
  glm::vec4 border{0.0f};  // left, right, top, bottom widths, pixels
};

struct BackgroundColor {
  Color color = Color::none();
};
struct BorderColor {
  Color color = Color::none();
};
/// Corner radii in pixels.
struct BorderRadius {
  float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
  static constexpr BorderRadius all(float r) { return {r, r, r, r}; }
};
/// An image filling the node's content box, tinted by `color`.
struct ImageNode {
  assets::Handle<render::Image> image;
  Color color = Color::white();
};
/// Text inside the node; it sizes an automatic node and wraps at a fixed width.
struct Text {
  std::string text;
  float font_size = 16.0f;
  Color color = Color::white();
  assets::Handle<text::Font> font;  // empty: DefaultFont
};

/// Puts a root node (and its tree) on this camera's target.
struct UiTargetCamera {
  ecs::Entity camera;
};
/// On a root node: its tree is drawn over the immediate-mode GUI's windows, and the GUI does not
/// take the pointer over the boxes it draws.
struct AboveGui {};

/// The camera that roots without UiTargetCamera draw on; without it, the active camera with the
/// highest order.
struct IsDefaultUiCamera {};

/// Lays out every UI tree in PostUpdate and hands it to the render layer.
class UiPlugin : public app::Plugin {
 public:
  void build(app::App& app) override;
};

/// Computes ComputedNode for every node (what UiPlugin runs in PostUpdate).
void layout_ui(ecs::World& world);
/// Turns the laid-out nodes into overlay rectangles of their cameras.
void extract_ui(ecs::World& world);

}  // namespace engine::ui
