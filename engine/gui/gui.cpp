#include "engine/gui/gui.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>

#include <backends/imgui_impl_vulkan.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/app/frame_demand.h"
#include "engine/app/frame_wake.h"
#include "engine/ecs/log.h"
#include "engine/input/button_input.h"
#include "engine/input/input_plugin.h"
#include "engine/input/mouse.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/gui_stacked.h"
#include "engine/render/overlay.h"
#include "engine/render/render_plugin.h"
#include "engine/time/time.h"
#include "engine/window/events.h"
#include "engine/window/window.h"
#include "engine/window/window_plugin.h"

namespace engine::gui {

struct GuiContext::Shared {
  ImGuiContext* context = nullptr;
  std::optional<ecs::Entity> camera;
  glm::vec2 screen{1280.0f, 720.0f};
  bool frame_open = false;
  bool has_draw_data = false;
  std::uint64_t drawn_hash = 0;  // of the last frame's draw data
  // The Vulkan backend, made for the first target format it is drawn into.
  bool backend = false;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkDevice device = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  // Images of this frame, drawn by the render layer from ImGui draw callbacks.
  std::deque<render::OverlayQuad> images;
  std::vector<std::vector<ImWchar>> font_ranges;  // ImGui reads them until the atlas is built
  // The desktop's clipboard when the app has windows; otherwise `clipboard` alone holds the text.
  std::shared_ptr<window::WindowBackend> window_backend;
  std::string clipboard;  // ImGui keeps the pointer it is given until the next call
  render::Renderer* recording_renderer = nullptr;
  const render::PassContext* recording_pass = nullptr;
  // Input not yet given to ImGui, and the held states after it (queued) and in ImGui (applied).
  std::deque<GuiEvent> pending;
  std::array<bool, 5> queued_mouse{};
  std::array<bool, 5> applied_mouse{};
  std::vector<input::KeyCode> queued_keys;
  std::vector<input::KeyCode> applied_keys;
  std::optional<ecs::Entity> picking_surface;
  // Root windows that were open when the GuiStacked meshes came or were last pressed: drawn
  // below them until they are focused again or close (engine/render/gui_stacked.h).
  std::vector<ImGuiID> below_stacked;
  // The boxes of the UI drawn over the windows in the last frame (min, max): the pointer there
  // is theirs.
  std::vector<glm::vec4> above_gui_boxes;

  ~Shared() {
    if (context) ImGui::DestroyContext(context);
  }
  void shutdown_backend() {
    if (!backend) return;
    ImGui::SetCurrentContext(context);
    ImGui_ImplVulkan_Shutdown();
    vkDestroyDescriptorPool(device, pool, nullptr);
    backend = false;
    pool = VK_NULL_HANDLE;
  }
};

ImGuiContext* GuiContext::imgui() const { return shared_->context; }
std::optional<ecs::Entity> GuiContext::camera() const { return shared_->camera; }
glm::vec2 GuiContext::screen_size() const { return shared_->screen; }

namespace {

std::shared_ptr<spdlog::logger> logger() { return ecs::module_logger("engine::gui"); }

using input::KeyCode;

// ImGui's navigation keys, indexed in io.KeysDown by our key codes.
constexpr std::pair<ImGuiKey_, KeyCode::Code> key_map[] = {
    {ImGuiKey_Tab, KeyCode::Tab},
    {ImGuiKey_LeftArrow, KeyCode::ArrowLeft},
    {ImGuiKey_RightArrow, KeyCode::ArrowRight},
    {ImGuiKey_UpArrow, KeyCode::ArrowUp},
    {ImGuiKey_DownArrow, KeyCode::ArrowDown},
    {ImGuiKey_PageUp, KeyCode::PageUp},
    {ImGuiKey_PageDown, KeyCode::PageDown},
    {ImGuiKey_Home, KeyCode::Home},
    {ImGuiKey_End, KeyCode::End},
    {ImGuiKey_Insert, KeyCode::Insert},
    {ImGuiKey_Delete, KeyCode::Delete},
    {ImGuiKey_Backspace, KeyCode::Backspace},
    {ImGuiKey_Space, KeyCode::Space},
    {ImGuiKey_Enter, KeyCode::Enter},
    {ImGuiKey_Escape, KeyCode::Escape},
    {ImGuiKey_KeyPadEnter, KeyCode::NumpadEnter},
    {ImGuiKey_A, KeyCode::KeyA},
    {ImGuiKey_C, KeyCode::KeyC},
    {ImGuiKey_V, KeyCode::KeyV},
    {ImGuiKey_X, KeyCode::KeyX},
    {ImGuiKey_Y, KeyCode::KeyY},
    {ImGuiKey_Z, KeyCode::KeyZ},
};

GuiContext::Shared& shared(ecs::World& world) { return *world.resource<GuiContext>().shared(); }

// An ImGui draw callback: the image rectangle it carries, drawn into the pass being recorded.
void draw_image(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* s = static_cast<GuiContext::Shared*>(ImGui::GetIO().UserData);
  if (!s || !s->recording_renderer || !cmd->UserCallbackData) return;
  render::OverlayQuad q = *static_cast<const render::OverlayQuad*>(cmd->UserCallbackData);
  q.clip = glm::vec4(cmd->ClipRect.x, cmd->ClipRect.y, cmd->ClipRect.z, cmd->ClipRect.w);
  s->recording_renderer->draw_overlay(*s->recording_pass, std::span(&q, 1));
}

std::optional<ecs::Entity> gui_camera(ecs::World& world) {
  for (auto [e, cam] : world.query<const render::Camera, ecs::With<GuiCamera>>()) {
    if (cam.is_active) return e;
  }
  return std::nullopt;
}

const char* read_clipboard(void* user_data) {
  auto* s = static_cast<GuiContext::Shared*>(user_data);
  if (s->window_backend) s->clipboard = s->window_backend->clipboard_text();
  return s->clipboard.c_str();
}

void write_clipboard(void* user_data, const char* text) {
  auto* s = static_cast<GuiContext::Shared*>(user_data);
  s->clipboard = text ? text : "";
  if (s->window_backend) s->window_backend->set_clipboard_text(s->clipboard);
}

// Fills GuiInput from the keyboard, the mouse and the window the GUI camera draws into.
void gather_gui_input(ecs::World& world) {
  auto* in = world.get_resource<GuiInput>();
  if (!in || !in->from_engine) return;
  const auto camera = gui_camera(world);
  const auto* cam = camera ? world.get<render::Camera>(*camera) : nullptr;
  const auto window = cam ? render::target_window(world, cam->target) : std::nullopt;
  const auto* win = window ? world.get<window::Window>(*window) : nullptr;
  if (!win) return;
  GuiInput next;
  next.events = in->events;  // what no frame took yet
  if (win->physical_cursor_position)
    next.mouse_position = glm::vec2(*win->physical_cursor_position);
  constexpr input::MouseButton::Kind kinds[] = {
      input::MouseButton::Left, input::MouseButton::Right, input::MouseButton::Middle,
      input::MouseButton::Back, input::MouseButton::Forward};
  if (const auto* mouse = world.get_resource<input::ButtonInput<input::MouseButton>>()) {
    for (std::size_t i = 0; i < 5; ++i) next.mouse_down[i] = mouse->pressed(kinds[i]);
  }
  for (const auto& b : world.read_messages<input::MouseButtonInput>()) {
    const auto* kind = std::find(std::begin(kinds), std::end(kinds), b.button.kind());
    if (b.window != *window || kind == std::end(kinds)) continue;
    next.events.push_back(gui_event::Button{static_cast<std::size_t>(kind - std::begin(kinds)),
                                            b.state == input::ButtonState::Pressed});
  }
  for (const auto& w : world.read_messages<input::MouseWheel>()) {
    if (w.window != *window) continue;
    const glm::vec2 step(w.x, w.y);
    next.events.push_back(gui_event::Wheel{
        w.unit == input::MouseScrollUnit::Pixel ? step / input::pixels_per_line : step});
  }
  // Characters and keys come in separate queues: of the two, what was typed goes first, so that
  // an Enter or a Backspace right after typing acts on the typed text.
  for (const auto& c : world.read_messages<window::ReceivedCharacter>()) {
    if (c.window == *window) next.events.push_back(gui_event::Text{c.character});
  }
  if (const auto* keys = world.get_resource<input::ButtonInput<KeyCode>>()) {
    next.keys_down = keys->get_pressed();
  }
  for (const auto& k : world.read_messages<input::KeyboardInput>()) {
    if (k.repeat) continue;  // ImGui repeats held keys itself
    next.events.push_back(gui_event::Key{k.key_code, k.state == input::ButtonState::Pressed});
  }
  world.insert_resource(std::move(next));
}

bool holds(const std::vector<KeyCode>& keys, const KeyCode& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void set_held(std::vector<KeyCode>& keys, const KeyCode& key, bool down) {
  const auto at = std::find(keys.begin(), keys.end(), key);
  if (down && at == keys.end()) keys.push_back(key);
  if (!down && at != keys.end()) keys.erase(at);
}

// Takes this frame's input into the queue: its events, then the held states that changed
// without one.
void queue_gui_input(GuiContext::Shared& s, GuiInput& in) {
  for (const GuiEvent& e : in.events) {
    s.pending.push_back(e);
    if (const auto* b = std::get_if<gui_event::Button>(&e); b && b->index < 5) {
      s.queued_mouse[b->index] = b->down;
    } else if (const auto* k = std::get_if<gui_event::Key>(&e)) {
      set_held(s.queued_keys, k->key, k->down);
    }
  }
  in.events.clear();
  for (std::size_t i = 0; i < 5; ++i) {
    if (in.mouse_down[i] != s.queued_mouse[i]) {
      s.pending.push_back(gui_event::Button{i, in.mouse_down[i]});
      s.queued_mouse[i] = in.mouse_down[i];
    }
  }
  for (const KeyCode& k : std::vector<KeyCode>(s.queued_keys)) {
    if (!holds(in.keys_down, k)) {
      s.pending.push_back(gui_event::Key{k, false});
      set_held(s.queued_keys, k, false);
    }
  }
  for (const KeyCode& k : in.keys_down) {
    if (!holds(s.queued_keys, k)) {
      s.pending.push_back(gui_event::Key{k, true});
      set_held(s.queued_keys, k, true);
    }
  }
}

// Gives ImGui the queued input up to the first button or key that would change twice in this
// frame (the rest waits for the next frame, which is asked for); text waits for the frame after
// a key change and keys for the one after text, so that typing and editing keep their order.
// Returns whether input is left over.
bool apply_gui_input(GuiContext::Shared& s, ImGuiIO& io) {
  std::array<bool, 5> button_changed{};
  std::vector<KeyCode> keys_changed;
  bool typed = false;
  glm::vec2 wheel(0.0f);
  while (!s.pending.empty()) {
    const GuiEvent& e = s.pending.front();
    if (const auto* b = std::get_if<gui_event::Button>(&e)) {
      if (b->index >= 5) {
        s.pending.pop_front();
        continue;
      }
      if (button_changed[b->index]) break;
      button_changed[b->index] = true;
      s.applied_mouse[b->index] = b->down;
    } else if (const auto* k = std::get_if<gui_event::Key>(&e)) {
      if (typed || holds(keys_changed, k->key)) break;
      keys_changed.push_back(k->key);
      set_held(s.applied_keys, k->key, k->down);
    } else if (const auto* w = std::get_if<gui_event::Wheel>(&e)) {
      wheel += w->lines;
    } else if (const auto* t = std::get_if<gui_event::Text>(&e)) {
      if (!keys_changed.empty()) break;
      typed = true;
      // Debian's ImGui keeps 16-bit characters: the rest cannot be typed into it.
      if (t->character <= 0xFFFF) io.AddInputCharacter(static_cast<unsigned int>(t->character));
    }
    s.pending.pop_front();
  }
  for (std::size_t i = 0; i < 5; ++i) io.MouseDown[i] = s.applied_mouse[i];
  io.MouseWheel = wheel.y;
  io.MouseWheelH = wheel.x;
  std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
  const auto held = [&](std::initializer_list<KeyCode::Code> codes) {
    return std::any_of(s.applied_keys.begin(), s.applied_keys.end(), [&](const KeyCode& k) {
      return std::find(codes.begin(), codes.end(), k.code()) != codes.end();
    });
  };
  for (const KeyCode& k : s.applied_keys) {
    if (k.code() != KeyCode::Unidentified) io.KeysDown[k.code()] = true;
  }
  io.KeyCtrl = held({KeyCode::ControlLeft, KeyCode::ControlRight});
  io.KeyShift = held({KeyCode::ShiftLeft, KeyCode::ShiftRight});
  io.KeyAlt = held({KeyCode::AltLeft, KeyCode::AltRight});
  io.KeySuper = held({KeyCode::SuperLeft, KeyCode::SuperRight});
  return !s.pending.empty();
}

bool below_stacked(const GuiContext::Shared& s, const ImGuiWindow* w) {
  const ImGuiID root = w->RootWindow ? w->RootWindow->ID : w->ID;
  return std::find(s.below_stacked.begin(), s.below_stacked.end(), root) != s.below_stacked.end();
}

// Whether the GUI takes the mouse at `at` (target pixels), judged on the last frame's windows:
// over one of them (the top-most one tells whether it lies below the GuiStacked meshes), or
// while ImGui owns a held button or an open popup.
enum class Take { None, BelowStacked, Above };
bool on_above_gui_box(const GuiContext::Shared& s, glm::vec2 at) {
  return std::any_of(s.above_gui_boxes.begin(), s.above_gui_boxes.end(), [&](const glm::vec4& b) {
    return at.x >= b.x && at.y >= b.y && at.x < b.z && at.y < b.w;
  });
}
Take gui_takes_point(const GuiContext::Shared& s, std::optional<glm::vec2> at) {
  const ImGuiContext& g = *s.context;
  const ImGuiIO& io = g.IO;
  const bool held =
      std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; });
  if (held || !g.OpenPopupStack.empty()) return io.WantCaptureMouse ? Take::Above : Take::None;
  if (!at) return Take::None;
  if (on_above_gui_box(s, *at)) return Take::Above;
  const ImVec2 p(at->x, at->y);
  // Windows are kept back to front.
  for (int i = g.Windows.Size - 1; i >= 0; --i) {
    const ImGuiWindow* w = g.Windows[i];
    // Between two frames `Active` still tells whether the window was drawn in the last one.
    if (w->Active && !w->Hidden && !(w->Flags & ImGuiWindowFlags_NoMouseInputs) &&
        w->OuterRectClipped.Contains(p)) {
      return below_stacked(s, w) ? Take::BelowStacked : Take::Above;
    }
  }
  return Take::None;
}

// The GUI as a picking backend: where it takes the mouse, the mouse's hits end at the GUI's
// surface, above every camera's meshes. Also tells the systems of this frame that the GUI has
// the mouse, before its own frame runs.
void gui_picking_backend(ecs::World& world) {
  auto& s = shared(world);
  const auto* in = world.get_resource<GuiInput>();
  if (!in) return;
  const Take take = gui_takes_point(s, in->mouse_position);
  const bool takes = take != Take::None;
  if (const auto* wants = world.get_resource<GuiWantsInput>(); wants && wants->mouse != takes) {
    world.insert_resource(GuiWantsInput{takes, wants->keyboard});
  }
  if (!takes || !s.picking_surface || !world.messages<picking::PointerHits>()) return;
  picking::PointerHits hits;
  hits.pointer = picking::PointerId::mouse();
  hits.picks.push_back({*s.picking_surface, picking::HitData{}});
  hits.order = std::numeric_limits<float>::infinity();
  if (take == Take::BelowStacked) {
    const auto camera = gui_camera(world);
    const auto* cam = camera ? world.get<render::Camera>(*camera) : nullptr;
    hits.order = static_cast<float>(cam ? cam->order : 0) + picking::kBelowStackedOrder;
  }
  world.write_message(std::move(hits));
}

// Whether the mouse's top-most hit is a GuiStacked mesh.
bool mouse_on_stacked(ecs::World& world) {
  const auto* hover = world.get_resource<picking::HoverMap>();
  const auto* hits = hover ? hover->get(picking::PointerId::mouse()) : nullptr;
  return hits && !hits->empty() && render::is_gui_stacked(world, hits->front().first);
}

bool presses(const GuiInput& in) {
  return std::any_of(in.events.begin(), in.events.end(), [](const GuiEvent& e) {
    const auto* b = std::get_if<gui_event::Button>(&e);
    return b && b->down;
  });
}

// Forgets the windows below the GuiStacked meshes once none is left; true when one came.
bool follow_stacked(ecs::World& world, GuiContext::Shared& s) {
  bool any = false;
  for ([[maybe_unused]] auto [e, stacked] : world.query<const render::GuiStacked>()) any = true;
  if (!any) {
    s.below_stacked.clear();
    return false;
  }
  bool came = false;
  for ([[maybe_unused]] auto [e, stacked] :
       world.query<const render::GuiStacked, ecs::Added<render::GuiStacked>>()) {
    came = true;
  }
  return came;
}

// The GuiStacked meshes come to the front: every window open now lies below them, and none
// keeps the focus, so that focusing one again brings it back above.
void raise_stacked(GuiContext::Shared& s) {
  s.below_stacked.clear();
  for (const ImGuiWindow* w : s.context->Windows) {
    if (w->Active && w->RootWindow == w) s.below_stacked.push_back(w->ID);
  }
  ImGui::FocusWindow(nullptr);
}

// After the frame: a window below the stacked meshes that was focused, or closed, leaves them.
void prune_below_stacked(GuiContext::Shared& s) {
  const ImGuiContext& g = *s.context;
  const ImGuiID focused = g.NavWindow && g.NavWindow->RootWindow ? g.NavWindow->RootWindow->ID : 0;
  std::erase_if(s.below_stacked, [&](ImGuiID id) {
    const ImGuiWindow* w = ImGui::FindWindowByID(id);
    return !w || !w->Active || id == focused;
  });
}

// The part of this frame's draw data that lies below the GuiStacked meshes, or the rest.
struct DrawPart {
  ImDrawData data;
  ImVector<ImDrawList*> lists;
};
void draw_part(const GuiContext::Shared& s, const ImDrawData& all, bool below, DrawPart& out) {
  out.data = all;
  out.lists.clear();
  out.data.TotalVtxCount = out.data.TotalIdxCount = 0;
  for (int i = 0; i < all.CmdListsCount; ++i) {
    ImDrawList* list = all.CmdLists[i];
    bool is_below = false;
    for (const ImGuiWindow* w : s.context->Windows) {
      if (w->DrawList == list) is_below = below_stacked(s, w);
    }
    if (is_below != below) continue;
    out.lists.push_back(list);
    out.data.TotalVtxCount += list->VtxBuffer.Size;
    out.data.TotalIdxCount += list->IdxBuffer.Size;
  }
  out.data.CmdLists = out.lists.Data;
  out.data.CmdListsCount = out.lists.Size;
}

// Clips every command to the part of the target the pass draws (it keeps what lies outside);
// returns the clips as they were.
std::vector<ImVec4> clip_to_area(const ImDrawData& data, VkRect2D area) {
  if (area.extent.width == 0 || area.extent.height == 0) return {};  // not given: all of it
  const ImVec2 scale = data.FramebufferScale.x > 0 ? data.FramebufferScale : ImVec2(1, 1);
  const ImVec4 inside(area.offset.x / scale.x + data.DisplayPos.x,
                      area.offset.y / scale.y + data.DisplayPos.y,
                      (area.offset.x + area.extent.width) / scale.x + data.DisplayPos.x,
                      (area.offset.y + area.extent.height) / scale.y + data.DisplayPos.y);
  std::vector<ImVec4> kept;
  for (int i = 0; i < data.CmdListsCount; ++i) {
    for (ImDrawCmd& cmd : data.CmdLists[i]->CmdBuffer) {
      kept.push_back(cmd.ClipRect);
      ImVec4& c = cmd.ClipRect;
      c = ImVec4(std::max(c.x, inside.x), std::max(c.y, inside.y), std::min(c.z, inside.z),
                 std::min(c.w, inside.w));
    }
  }
  return kept;
}

void restore_clips(const ImDrawData& data, const std::vector<ImVec4>& kept) {
  if (kept.empty()) return;
  std::size_t n = 0;
  for (int i = 0; i < data.CmdListsCount; ++i) {
    for (ImDrawCmd& cmd : data.CmdLists[i]->CmdBuffer) cmd.ClipRect = kept[n++];
  }
}

// Opens the GUI frame: screen, time and input into ImGui, then NewFrame.
void begin_gui_frame(ecs::World& world) {
  auto& s = shared(world);
  ImGui::SetCurrentContext(s.context);
  s.camera = gui_camera(world);
  if (s.camera) {
    if (const auto size = world.get<render::Camera>(*s.camera)->target_size) {
      s.screen = glm::vec2(*size);
    }
  }
  if (const auto* backend = world.get_resource<window::WindowBackendResource>()) {
    s.window_backend = backend->backend;
  }
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(s.screen.x, s.screen.y);
  float dt = 1.0f / 60.0f;
  if (const auto* t = world.get_resource<time::Time>(); t && t->delta_secs() > 0.0f) {
    dt = t->delta_secs();
  }
  io.DeltaTime = std::max(dt, 1e-4f);
  const bool on_stacked = mouse_on_stacked(world);
  bool raise = follow_stacked(world, s);
  s.above_gui_boxes.clear();
  if (const auto* lists = world.get_resource<render::OverlayDrawLists>(); lists && s.camera) {
    if (auto it = lists->above_gui_boxes.find(*s.camera); it != lists->above_gui_boxes.end()) {
      s.above_gui_boxes = it->second;
    }
  }
  if (auto* in = world.get_resource_mut<GuiInput>()) {
    // Over a GuiStacked mesh, or the UI drawn over the windows, the mouse is theirs, not the
    // windows' below.
    const bool on_above = in->mouse_position && on_above_gui_box(s, *in->mouse_position);
    io.MousePos = in->mouse_position && !on_stacked && !on_above
                      ? ImVec2(in->mouse_position->x, in->mouse_position->y)
                      : ImVec2(-FLT_MAX, -FLT_MAX);
    raise = raise || (on_stacked && presses(*in));
    queue_gui_input(s, *in);
  }
  if (raise) raise_stacked(s);
  if (apply_gui_input(s, io)) {
    if (const auto* wake = world.get_resource<app::FrameWake>()) wake->notify();
  }
  s.images.clear();  // the previous frame was recorded in its Render schedule
  ImGui::NewFrame();
  s.frame_open = true;
}

// FNV-1a over what the GUI draws: its vertices, indices and commands.
std::uint64_t draw_data_hash(const ImDrawData* data) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  if (!data) return h;
  mix(&data->DisplaySize, sizeof(data->DisplaySize));
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    mix(list->VtxBuffer.Data, sizeof(ImDrawVert) * static_cast<std::size_t>(list->VtxBuffer.Size));
    mix(list->IdxBuffer.Data, sizeof(ImDrawIdx) * static_cast<std::size_t>(list->IdxBuffer.Size));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      mix(&cmd.ClipRect, sizeof(cmd.ClipRect));
      mix(&cmd.TextureId, sizeof(cmd.TextureId));
      mix(&cmd.ElemCount, sizeof(cmd.ElemCount));
    }
  }
  return h;
}

// Seconds until the text cursor of the field being edited next shows or hides, if one blinks:
// ImGui shows it for 0.8 s of every 1.2 s, and steadily for a moment after each key, and
// changes it only in a frame.
std::optional<float> next_cursor_blink_secs() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.IO.ConfigInputTextCursorBlink || g.ActiveId == 0 || g.InputTextState.ID != g.ActiveId)
    return std::nullopt;
  constexpr float kShown = 0.8f;
  constexpr float kPeriod = 1.2f;
  constexpr float kPast = 1e-3f;  // the frame lands just past the change
  const float anim = g.InputTextState.CursorAnim;
  if (anim <= 0.0f) return kShown - anim + kPast;
  const float phase = std::fmod(anim, kPeriod);
  return (phase <= kShown ? kShown - phase : kPeriod - phase) + kPast;
}

// Closes the GUI frame and tells the rest of the app what the GUI took. A GUI that looks
// different from the last frame is drawn, and gets one more frame to settle (ImGui answers some
// input a frame late).
void end_gui_frame(ecs::World& world) {
  auto& s = shared(world);
  if (!s.frame_open) return;
  ImGui::SetCurrentContext(s.context);
  ImGui::Render();
  prune_below_stacked(s);
  s.frame_open = false;
  s.has_draw_data = true;
  if (const std::uint64_t hash = draw_data_hash(ImGui::GetDrawData()); hash != s.drawn_hash) {
    s.drawn_hash = hash;
    app::request_draw(world);
    app::request_next_frame(world);
  }
  if (const auto blink = next_cursor_blink_secs()) app::request_update_in_secs(world, *blink);
  const ImGuiIO& io = ImGui::GetIO();
  const GuiWantsInput wants{io.WantCaptureMouse, io.WantCaptureKeyboard};
  const auto* old = world.get_resource<GuiWantsInput>();
  if (!old || old->mouse != wants.mouse || old->keyboard != wants.keyboard) {
    world.insert_resource(wants);
  }
}

// Makes the Vulkan backend for the GUI camera's target format (once; again if it changes).
void prepare_gui_gpu(ecs::World& world) {
  const auto* device = world.get_resource<render::RenderDevice>();
  auto shared_ptr = world.resource<GuiContext>().shared();
  auto& s = *shared_ptr;
  if (!device || !device->renderer || !s.camera) return;
  render::Renderer& r = *device->renderer;
  const auto format = r.target_format(world, *s.camera);
  if (!format || (s.backend && s.format == *format)) return;
  ImGui::SetCurrentContext(s.context);
  s.shutdown_backend();
  render::Gpu& gpu = r.gpu();
  const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 16}};
  VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  pool.maxSets = 16;
  pool.poolSizeCount = 1;
  pool.pPoolSizes = sizes;
  if (vkCreateDescriptorPool(gpu.device(), &pool, nullptr, &s.pool) != VK_SUCCESS) {
    logger()->error("no descriptor pool for the GUI");
    return;
  }
  ImGui_ImplVulkan_InitInfo info{};
  info.Instance = gpu.instance();
  info.PhysicalDevice = gpu.physical_device();
  info.Device = gpu.device();
  info.QueueFamily = gpu.queue_family();
  info.Queue = gpu.queue();
  info.DescriptorPool = s.pool;
  info.Subpass = 0;
  // One set of GUI buffers per part (below and above the GuiStacked meshes) and frame in
  // flight: a set is reused only after its frame finished.
  info.MinImageCount = render::Renderer::frames_in_flight;
  info.ImageCount = 2 * render::Renderer::frames_in_flight;
  info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
  if (!ImGui_ImplVulkan_Init(&info, r.render_pass_for(*format))) {
    logger()->error("the GUI's Vulkan backend did not start");
    vkDestroyDescriptorPool(gpu.device(), s.pool, nullptr);
    s.pool = VK_NULL_HANDLE;
    return;
  }
  s.backend = true;
  s.format = *format;
  s.device = gpu.device();
  auto fonts =
      gpu.submit_and_wait([](VkCommandBuffer cmd) { ImGui_ImplVulkan_CreateFontsTexture(cmd); });
  ImGui_ImplVulkan_DestroyFontUploadObjects();
  if (!fonts) logger()->error("GUI fonts were not uploaded: {}", fonts.error().text);
  r.on_shutdown([shared_ptr] { shared_ptr->shutdown_backend(); });
}

}  // namespace

void image(ecs::World& world, const assets::Handle<render::Image>& img, glm::vec2 size,
           render::Color tint) {
  auto& s = shared(world);
  ImGui::Dummy(ImVec2(size.x, size.y));
  if (!img || !ImGui::IsItemVisible()) return;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  render::OverlayQuad q;
  q.min = {a.x, a.y};
  q.max = {b.x, b.y};
  q.mode = render::OverlayMode::Image;
  q.image = img.id();
  q.color = tint;
  s.images.push_back(q);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddCallback(draw_image, &s.images.back());
  // The backend binds its own pipeline and buffers again after our draw.
  list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  if (auto* lists = world.get_resource_mut<render::OverlayDrawLists>()) {
    lists->extra_images.push_back(img.id());
  }
}

void GuiPlugin::build(app::App& app) {
  auto s = std::make_shared<GuiContext::Shared>();
  s->context = ImGui::CreateContext();
  ImGui::SetCurrentContext(s->context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // window places are the app's business, not a file in the cwd
  io.LogFilename = nullptr;
  io.UserData = s.get();  // for the image draw callbacks
  for (const auto& [imgui, ours] : key_map) io.KeyMap[imgui] = ours;
  io.ClipboardUserData = s.get();
  io.GetClipboardTextFn = read_clipboard;
  io.SetClipboardTextFn = write_clipboard;
  if (!font_path.empty() && std::filesystem::exists(font_path)) {
    io.Fonts->AddFontFromFileTTF(font_path.c_str(), font_size);
  } else {
    io.Fonts->AddFontDefault();
  }
  detail::WideGlyphs wide;
  for (const auto& f : extra_fonts) {
    if (!std::filesystem::exists(f.path)) {
      logger()->warn("GUI font {} is missing", f.path);
      continue;
    }
    if (!f.wide_ranges.empty()) {
      if (auto error = detail::reserve_wide_glyphs(*io.Fonts, f.path, f.size, f.wide_ranges, wide))
        logger()->warn("GUI font {}: {}", f.path, *error);
      if (f.ranges.empty()) continue;
    }
    ImFontConfig config;
    config.MergeMode = f.merge;
    const ImWchar* ranges = nullptr;
    if (!f.ranges.empty()) {
      auto& r = s->font_ranges.emplace_back();
      for (auto [first, last] : f.ranges) {
        if (first == 0 || last < first) continue;  // 0 would end ImGui's list early
        r.push_back(first);
        r.push_back(last);
      }
      r.push_back(0);
      ranges = r.data();
    }
    io.Fonts->AddFontFromFileTTF(f.path.c_str(), f.size, &config, ranges);
  }
  io.Fonts->Build();  // also without a GPU, so that the GUI runs in a headless app
  detail::draw_wide_glyphs(*io.Fonts, wide);
  ImGui::StyleColorsDark();

  s->picking_surface = app.world().spawn(GuiPickingSurface{});
  app.insert_resource(GuiContext(s));
  app.init_resource<GuiInput>();
  app.init_resource<GuiWantsInput>();
  app.init_resource<render::PassHooks>();
  // The windows below the GuiStacked meshes, then the others: both parts are recorded in every
  // pass the GUI draws in, each with its own buffers.
  const auto record = [s](bool below) {
    return [s, below](ecs::World& world, const render::PassContext& ctx) {
      if (!s->backend || !s->has_draw_data || s->camera != ctx.camera || s->format != ctx.format) {
        return;
      }
      const auto* device = world.get_resource<render::RenderDevice>();
      ImGui::SetCurrentContext(s->context);
      const ImDrawData* data = ImGui::GetDrawData();
      if (!data) return;
      DrawPart part;
      draw_part(*s, *data, below, part);
      s->recording_renderer = device ? device->renderer.get() : nullptr;
      s->recording_pass = &ctx;
      const auto kept = clip_to_area(part.data, ctx.area);
      ImGui_ImplVulkan_RenderDrawData(&part.data, ctx.cmd);
      restore_clips(part.data, kept);
      s->recording_renderer = nullptr;
      s->recording_pass = nullptr;
      if (!below) s->has_draw_data = false;
    };
  };
  auto& hooks = app.world().resource_mut<render::PassHooks>();
  hooks.below_stacked.push_back(record(true));
  hooks.hooks.push_back(record(false));
  app.add_frame_schedule_after(app::PostUpdate, GuiPass);
  app.add_systems(
      app::PreUpdate,
      app::system(gather_gui_input).named("gather_gui_input").after(input::input_system_name),
      app::system(gui_picking_backend)
          .named("gui_picking_backend")
          .after("gather_gui_input")
          .before("engine::picking::pointer_events"));
  app.add_systems(GuiPass, app::system(begin_gui_frame).named("begin_gui_frame"));
  app.add_systems(app::Last, app::system(end_gui_frame).named("end_gui_frame"));
  // Runs only in apps with a renderer (the Render schedule is part of their frame).
  app.add_systems(render::Render,
                  app::system(prepare_gui_gpu).named("prepare_gui_gpu").before("render"));
}

}  // namespace engine::gui
