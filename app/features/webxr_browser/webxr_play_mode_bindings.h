#pragma once
// Which keys and mouse buttons drive the emulated controller and player in play mode, the table
// of keys that can be bound (named by their DOM key codes) and the supported mouse buttons.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "app/features/webxr_browser/webxr_session_settings.h"

namespace app::features::webxr_browser {

struct WebxrPlayModeBindings {
  using Keys = std::vector<QString>;
  using Buttons = std::vector<int>;

  Keys forwardKeys{"KeyW", "ArrowUp"};
  Keys backwardKeys{"KeyS", "ArrowDown"};
  Keys leftKeys{"KeyA", "ArrowLeft"};
  Keys rightKeys{"KeyD", "ArrowRight"};
  Keys thumbstickModifierKeys{"ShiftLeft", "ShiftRight"};
  Keys cameraModifierKeys{"ControlLeft", "ControlRight"};
  Keys controllerRotationModifierKeys{"AltLeft", "AltRight"};
  Keys controllerUpKeys{"KeyQ"};
  Keys controllerDownKeys{"KeyC"};
  Keys triggerKeys{"Space"};
  Keys aButtonKeys{"KeyX"};
  Keys bButtonKeys{"KeyZ"};
  Keys thumbstickPressKeys{"KeyT", "Enter"};
  Keys thumbrestKeys{"KeyG", "Tab"};
  Buttons triggerMouseButtons{0};
  Buttons squeezeMouseButtons{2};
  Buttons aButtonMouseButtons{};
  Buttons bButtonMouseButtons{};
  Buttons thumbstickPressMouseButtons{};
  Buttons thumbrestMouseButtons{};

  struct KeyField {
    const char* name;
    Keys WebxrPlayModeBindings::*list;
  };
  struct ButtonField {
    const char* name;
    Buttons WebxrPlayModeBindings::*list;
  };
  /// The fourteen key lists and six button lists in stored order.
  static const std::array<KeyField, 14>& keyFields();
  static const std::array<ButtonField, 6>& buttonFields();

  /// A copy with the named list replaced; an unknown name changes nothing.
  WebxrPlayModeBindings withKeys(const QString& field, Keys keys) const;
  WebxrPlayModeBindings withButtons(const QString& field, Buttons buttons) const;
  const Keys* keys(const QString& field) const;
  const Buttons* buttons(const QString& field) const;

  /// Fields that are not arrays keep their defaults; key lists keep their texts, button lists
  /// the supported buttons among the integers (texts such as "2" included).
  static WebxrPlayModeBindings fromJson(const nlohmann::ordered_json& json);
  static tl::expected<WebxrPlayModeBindings, RecordError> fromJsonString(const QString& text);
  nlohmann::ordered_json toJson() const;
  QString toJsonString() const;
  /// The nested form the page's emulation reads.
  nlohmann::ordered_json toBridgeJson() const;
  /// Every bound key code once, in first-seen order over the lists.
  QStringList allKeyCodes() const;
  /// The seven explanation lines of the mouse axes.
  static QStringList mouseAxisInstructions();

  bool operator==(const WebxrPlayModeBindings&) const = default;
};

namespace WebxrDomKey {

/// The code of a key from Qt's logical key; `nativeKeysym` tells left and right modifiers
/// apart. None for keys outside the table.
std::optional<QString> fromLogicalKey(int qtKey, quint32 nativeKeysym = 0);
QString label(const QString& code);

}  // namespace WebxrDomKey

namespace WebxrMouseButton {

bool isSupported(int button);
QString label(int button);

}  // namespace WebxrMouseButton

}  // namespace app::features::webxr_browser
