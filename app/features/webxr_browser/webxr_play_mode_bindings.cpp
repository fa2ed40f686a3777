#include "app/features/webxr_browser/webxr_play_mode_bindings.h"

#include <algorithm>
#include <string_view>

#include "app/core/qt_keys.h"
#include "app/services/localized_text.h"

namespace app::features::webxr_browser {
namespace {

using Json = nlohmann::ordered_json;
using B = WebxrPlayModeBindings;
using services::localized;

// The keys that can be bound, by their code.
constexpr std::string_view kBindable[] = {
    "ControlLeft", "ControlRight", "ShiftLeft", "ShiftRight", "AltLeft",   "AltRight",   "Space",
    "KeyW",        "KeyA",         "KeyS",      "KeyD",       "KeyE",      "KeyR",       "KeyX",
    "KeyZ",        "KeyF",         "KeyV",      "KeyT",       "KeyG",      "KeyQ",       "KeyC",
    "Tab",         "Enter",        "ArrowUp",   "ArrowDown",  "ArrowLeft", "ArrowRight",
};

Json array(const B::Keys& keys) {
  Json out = Json::array();
  for (const auto& key : keys) out.push_back(key.toStdString());
  return out;
}

Json array(const B::Buttons& buttons) {
  Json out = Json::array();
  for (int button : buttons) out.push_back(button);
  return out;
}

std::optional<int> buttonNumber(const Json& value) {
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < -1000 || n > 1000) return std::nullopt;
    return static_cast<int>(n);
  }
  // Anything else is read through its text: "2" is 2, while 2.0 and "left" are nothing.
  const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
  bool ok = false;
  const int n = QString::fromStdString(text).toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

Json movement(const B& b, const char* forward, const char* backward) {
  return Json{{forward, array(b.forwardKeys)},
              {backward, array(b.backwardKeys)},
              {"left", array(b.leftKeys)},
              {"right", array(b.rightKeys)}};
}

Json mouseRotation() { return Json{{"x", "MouseMove"}, {"y", "MouseMove"}}; }

Json button(const B::Keys& keys, const B::Buttons& buttons) {
  return Json{{"keyboard", array(keys)}, {"mouse", array(buttons)}};
}

}  // namespace

const std::array<B::KeyField, 14>& B::keyFields() {
  static const std::array<KeyField, 14> fields{{
      {"forwardKeys", &B::forwardKeys},
      {"backwardKeys", &B::backwardKeys},
      {"leftKeys", &B::leftKeys},
      {"rightKeys", &B::rightKeys},
      {"thumbstickModifierKeys", &B::thumbstickModifierKeys},
      {"cameraModifierKeys", &B::cameraModifierKeys},
      {"controllerRotationModifierKeys", &B::controllerRotationModifierKeys},
      {"controllerUpKeys", &B::controllerUpKeys},
      {"controllerDownKeys", &B::controllerDownKeys},
      {"triggerKeys", &B::triggerKeys},
      {"aButtonKeys", &B::aButtonKeys},
      {"bButtonKeys", &B::bButtonKeys},
      {"thumbstickPressKeys", &B::thumbstickPressKeys},
      {"thumbrestKeys", &B::thumbrestKeys},
  }};
  return fields;
}

const std::array<B::ButtonField, 6>& B::buttonFields() {
  static const std::array<ButtonField, 6> fields{{
      {"triggerMouseButtons", &B::triggerMouseButtons},
      {"squeezeMouseButtons", &B::squeezeMouseButtons},
      {"aButtonMouseButtons", &B::aButtonMouseButtons},
      {"bButtonMouseButtons", &B::bButtonMouseButtons},
      {"thumbstickPressMouseButtons", &B::thumbstickPressMouseButtons},
      {"thumbrestMouseButtons", &B::thumbrestMouseButtons},
  }};
  return fields;
}

B B::withKeys(const QString& field, Keys keys) const {
  B out = *this;
  for (const auto& f : keyFields())
    if (field == QLatin1String(f.name)) out.*f.list = std::move(keys);
  return out;
}

B B::withButtons(const QString& field, Buttons buttons) const {
  B out = *this;
  for (const auto& f : buttonFields())
    if (field == QLatin1String(f.name)) out.*f.list = std::move(buttons);
  return out;
}

const B::Keys* B::keys(const QString& field) const {
  for (const auto& f : keyFields())
    if (field == QLatin1String(f.name)) return &(this->*f.list);
  return nullptr;
}

const B::Buttons* B::buttons(const QString& field) const {
  for (const auto& f : buttonFields())
    if (field == QLatin1String(f.name)) return &(this->*f.list);
  return nullptr;
}

B B::fromJson(const Json& json) {
  B out;
  if (!json.is_object()) return out;
  for (const auto& f : keyFields()) {
    const auto it = json.find(f.name);
    if (it == json.end() || !it->is_array()) continue;
    Keys keys;
    for (const auto& element : *it)
      if (element.is_string()) keys.push_back(QString::fromStdString(element.get<std::string>()));
    out.*f.list = std::move(keys);
  }
  for (const auto& f : buttonFields()) {
    const auto it = json.find(f.name);
    if (it == json.end() || !it->is_array()) continue;
    Buttons buttons;
    for (const auto& element : *it)
      if (auto n = buttonNumber(element); n && WebxrMouseButton::isSupported(*n))
        buttons.push_back(*n);
    out.*f.list = std::move(buttons);
  }
  return out;
}

tl::expected<B, RecordError> B::fromJsonString(const QString& text) {
  auto json = jsonObjectFromText(text);
  if (!json) return tl::unexpected(json.error());
  return fromJson(*json);
}

Json B::toJson() const {
  Json out = Json::object();
  for (const auto& f : keyFields()) out[f.name] = array(this->*f.list);
  for (const auto& f : buttonFields()) out[f.name] = array(this->*f.list);
  return out;
}

QString B::toJsonString() const { return compactJsonText(toJson()); }

Json B::toBridgeJson() const {
  Json thumbstick = movement(*this, "up", "down");
  thumbstick["modifier"] = array(thumbstickModifierKeys);
  return Json{
      {"playerRigMovement", movement(*this, "forward", "backward")},
      {"thumbstickMovement", thumbstick},
      {"controllerTransform",
       Json{{"position", Json{{"x", "MouseMove"}, {"y", "MouseMove"}, {"z", "MouseWheel"}}}}},
      {"controllerRotation",
       Json{{"rotation", mouseRotation()}, {"modifier", array(controllerRotationModifierKeys)}}},
      {"controllerVerticalMovement",
       Json{{"up", array(controllerUpKeys)}, {"down", array(controllerDownKeys)}}},
      {"cameraMovement",
       Json{{"rotation", mouseRotation()}, {"modifier", array(cameraModifierKeys)}}},
      {"buttons", Json{{"trigger", button(triggerKeys, triggerMouseButtons)},
                       {"squeeze", button({}, squeezeMouseButtons)},
                       {"a-button", button(aButtonKeys, aButtonMouseButtons)},
                       {"b-button", button(bButtonKeys, bButtonMouseButtons)},
                       {"thumbstick", button(thumbstickPressKeys, thumbstickPressMouseButtons)},
                       {"thumbrest", button(thumbrestKeys, thumbrestMouseButtons)}}},
  };
}

QStringList B::allKeyCodes() const {
  QStringList out;
  for (const auto& f : keyFields())
    for (const auto& key : this->*f.list)
      if (!out.contains(key)) out.push_back(key);
  return out;
}

QStringList B::mouseAxisInstructions() {
  return {
      localized("webxrMouseAxisMove", "Move — Slide controller left/right and forward/back (X/Z)"),
      localized("webxrMouseAxisMoveY", "Move Y — Slide controller up/down (vertical position)"),
      localized("webxrMouseAxisScroll", "Scroll — Move controller forward / back along aim (Z)"),
      localized("webxrMouseAxisAltMove",
                "Alt + move — Rotate the right controller (uses “Rotate controller” keys)"),
      localized("webxrMouseAxisCtrlMove",
                "Ctrl + move — Rotate view (uses “Rotate view” modifier keys)"),
      localized("webxrMouseAxisShiftMove",
                "Shift + movement keys — Thumbstick (uses “Thumbstick” modifier keys)"),
      localized("webxrMouseAxisQC",
                "Q / C — Controller up / down (see Movement & controller position)"),
  };
}

namespace WebxrDomKey {

std::optional<QString> fromLogicalKey(int qtKey, quint32 nativeKeysym) {
  const auto name = core::qt_key_name({qtKey, false, nativeKeysym});
  if (!name || std::find(std::begin(kBindable), std::end(kBindable), *name) == std::end(kBindable))
    return std::nullopt;
  return QString::fromLatin1(name->data(), static_cast<qsizetype>(name->size()));
}

QString label(const QString& code) {
  if (code == "ControlLeft" || code == "ControlRight") return localized("webxrKeyCtrl", "Ctrl");
  if (code == "ShiftLeft" || code == "ShiftRight") return localized("webxrKeyShift", "Shift");
  if (code == "AltLeft" || code == "AltRight") return localized("webxrKeyAlt", "Alt");
  if (code == "Space") return localized("webxrKeySpace", "Space");
  if (code == "ArrowUp") return QStringLiteral("↑");
  if (code == "ArrowDown") return QStringLiteral("↓");
  if (code == "ArrowLeft") return QStringLiteral("←");
  if (code == "ArrowRight") return QStringLiteral("→");
  if (code == "Enter") return localized("webxrKeyEnter", "Enter");
  if (code == "Tab") return localized("webxrKeyTab", "Tab");
  if (code.size() == 4 && code.startsWith(QStringLiteral("Key"))) return code.mid(3);
  return code;
}

}  // namespace WebxrDomKey

namespace WebxrMouseButton {

bool isSupported(int button) { return button >= 0 && button <= 2; }

QString label(int button) {
  switch (button) {
    case 0:
      return localized("webxrMouseLeftClick", "Left click");
    case 1:
      return localized("webxrMouseMiddleClick", "Middle click");
    case 2:
      return localized("webxrMouseRightClick", "Right click");
    default:
      return localized("webxrMouseButtonN", "Button {number}", {QString::number(button)});
  }
}

}  // namespace WebxrMouseButton

}  // namespace app::features::webxr_browser
