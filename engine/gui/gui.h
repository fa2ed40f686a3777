#pragma once
// The immediate-mode GUI: Dear ImGui drawn by the render layer over a camera's target (a window's
// camera gives the GUI its own window). Systems in the GuiPass schedule (between PostUpdate and
// Last) call ImGui directly; the frame is closed in Last and recorded into the camera's pass.
//
//   app.add_plugins(GuiPlugin{});
//   commands.spawn(Camera{...}, GuiCamera{}, ...);
//   app.add_systems(GuiPass, [](World&) { ImGui::Begin("Settings"); ...; ImGui::End(); });
//
// Input comes from GuiInput: filled from the engine's input when the GUI camera targets a
// window, or by a test. GuiWantsInput tells other systems when the GUI owns the mouse or keys.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/ecs/entity.h"
#include "engine/gui/wide_glyphs.h"
#include "engine/input/key_code.h"
#include "engine/render/color.h"
#include "engine/render/image.h"

struct ImGuiContext;

namespace engine::gui {

/// Runs every frame between PostUpdate and Last with the primary GUI context current.
inline constexpr app::ScheduleLabel GuiPass{"GuiPass"};

/// Marks the camera over whose target the primary GUI draws (the first one found).
struct GuiCamera {};

/// One step of the user's input for the GUI.
namespace gui_event {
struct Button {
  std::size_t index = 0;  // left, right, middle, back, forward
  bool down = false;
};
struct Key {
  input::KeyCode key;
  bool down = false;
};
struct Wheel {
  glm::vec2 lines{0.0f};  // positive y scrolls up
};
struct Text {
  char32_t character = 0;
};
}  // namespace gui_event
using GuiEvent = std::variant<gui_event::Button, gui_event::Key, gui_event::Wheel, gui_event::Text>;

/// What the GUI sees of the user this frame; positions in target pixels.
///
/// The GUI takes `events` in order, a few per frame: a button or key that changes twice goes on
/// in the next frame, so that a press and its release within one frame are both seen. Held
/// states that changed without an event (a test setting `mouse_down`) count as one press or
/// release after the events.
struct GuiInput {
  std::optional<glm::vec2> mouse_position;
  std::array<bool, 5> mouse_down{};       // held now: left, right, middle, back, forward
  std::vector<input::KeyCode> keys_down;  // held now
  std::vector<GuiEvent> events;           // since the last frame; the GUI empties it
  /// Fill from the engine's keyboard, mouse and window (off: a test or another owner feeds it).
  bool from_engine = true;
};

/// The entity that stands for the GUI in picking: where a GUI window is under the mouse, the
/// mouse's hits end at it, so nothing behind the window is hovered, pressed or clicked.
struct GuiPickingSurface {};

/// Whether the GUI takes the pointer or the keyboard this frame.
struct GuiWantsInput {
  bool mouse = false;
  bool keyboard = false;
};

/// The primary GUI context (a resource).
class GuiContext {
 public:
  struct Shared;
  explicit GuiContext(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ImGuiContext* imgui() const;
  /// The camera drawn over this frame; none while there is no GuiCamera.
  std::optional<ecs::Entity> camera() const;
  /// The GUI's screen in pixels (the camera target's size).
  glm::vec2 screen_size() const;
  const std::shared_ptr<Shared>& shared() const { return shared_; }

 private:
  std::shared_ptr<Shared> shared_;
};

/// Shows an engine image in the current GUI window (ImGui::Image for image assets), `size` in
/// pixels, tinted by `tint`. Call it from GuiPass systems.
void image(ecs::World& world, const assets::Handle<render::Image>& image, glm::vec2 size,
           render::Color tint = render::Color::white());

/// One more font file for the GUI; merged into the one before it, it supplies the glyphs that
/// one lacks (a symbol font).
struct GuiFont {
  std::string path;
  float size = 16.0f;
  bool merge = true;
  /// Pairs of first and last character (16-bit, as Debian's ImGui keeps them); empty: ImGui's
  /// default range.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges;
  /// Characters beyond U+FFFF (emoji) to draw from this font; texts reach them through
  /// `with_emoji`. A font with only these is not loaded for anything else.
  std::vector<std::pair<char32_t, char32_t>> wide_ranges;
};

/// Dear ImGui with its fonts; `font_path` empty (or missing) keeps ImGui's own font.
class GuiPlugin : public app::Plugin {
 public:
  void build(app::App& app) override;

  std::string font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  float font_size = 16.0f;
  std::vector<GuiFont> extra_fonts;
};

}  // namespace engine::gui
