#include "app/features/webxr_browser/webxr_bindings_editor_model.h"

#include <Qt>

#include "app/services/localized_text.h"

namespace app::features::webxr_browser {
namespace {

using services::localized;

QString joinedKeys(const WebxrPlayModeBindings::Keys& keys) {
  QStringList labels;
  for (const auto& key : keys) labels << WebxrDomKey::label(key);
  return labels.isEmpty() ? QStringLiteral("—") : labels.join(QStringLiteral(", "));
}

QString joinedButtons(const WebxrPlayModeBindings::Buttons& buttons) {
  QStringList labels;
  for (int button : buttons) labels << WebxrMouseButton::label(button);
  return labels.isEmpty() ? QStringLiteral("—") : labels.join(QStringLiteral(", "));
}

QVariantMap keyRow(const WebxrPlayModeBindings& b, const QString& label, const char* field) {
  return {{"kind", "keys"},
          {"label", label},
          {"keysField", field},
          {"keys", joinedKeys(*b.keys(QString::fromLatin1(field)))}};
}

QVariantMap actionRow(const WebxrPlayModeBindings& b, const QString& label, const char* keys,
                      const char* buttons) {
  QVariantMap row{{"kind", "action"},
                  {"label", label},
                  {"buttonsField", buttons},
                  {"buttons", joinedButtons(*b.buttons(QString::fromLatin1(buttons)))}};
  if (keys) {
    row["keysField"] = keys;
    row["keys"] = joinedKeys(*b.keys(QString::fromLatin1(keys)));
  }
  return row;
}

}  // namespace

void WebxrBindingsEditorModel::open(const QString& bindingsJson) {
  working_ = WebxrPlayModeBindings::fromJsonString(bindingsJson).value_or(WebxrPlayModeBindings{});
  keySheet_.reset();
  mouseSheet_.reset();
  Q_EMIT changed();
}

void WebxrBindingsEditorModel::reset() {
  working_ = WebxrPlayModeBindings{};
  Q_EMIT changed();
}

QVariantList WebxrBindingsEditorModel::sections() const {
  const auto& b = working_;
  const QVariantList movement{
      keyRow(b, localized("webxrBindingForward", "Forward (W)"), "forwardKeys"),
      keyRow(b, localized("webxrBindingBackward", "Backward (S)"), "backwardKeys"),
      keyRow(b, localized("webxrBindingLeft", "Left (A)"), "leftKeys"),
      keyRow(b, localized("webxrBindingRight", "Right (D)"), "rightKeys"),
      keyRow(b, localized("webxrBindingUp", "Up (Q)"), "controllerUpKeys"),
      keyRow(b, localized("webxrBindingDown", "Down (C)"), "controllerDownKeys"),
  };
  const QVariantList modifiers{
      keyRow(b, localized("webxrBindingThumbstickHold", "Thumbstick (hold)"),
             "thumbstickModifierKeys"),
      keyRow(b, localized("webxrBindingRotateViewHold", "Rotate view / IMU (hold)"),
             "cameraModifierKeys"),
      keyRow(b, localized("webxrBindingRotateControllerHold", "Rotate controller (hold)"),
             "controllerRotationModifierKeys"),
  };
  const QVariantList buttons{
      actionRow(b, localized("webxrBindingTrigger", "Trigger"), "triggerKeys",
                "triggerMouseButtons"),
      actionRow(b, localized("webxrBindingSqueeze", "Squeeze / grip"), nullptr,
                "squeezeMouseButtons"),
      actionRow(b, localized("webxrBindingAButton", "A button (default X)"), "aButtonKeys",
                "aButtonMouseButtons"),
      actionRow(b, localized("webxrBindingBButton", "B button (default Z)"), "bButtonKeys",
                "bButtonMouseButtons"),
      actionRow(b, localized("webxrBindingThumbstickPress", "Thumbstick press"),
                "thumbstickPressKeys", "thumbstickPressMouseButtons"),
      actionRow(b, localized("webxrBindingThumbrest", "Thumbrest"), "thumbrestKeys",
                "thumbrestMouseButtons"),
  };
  return {
      QVariantMap{
          {"title", localized("webxrBindingsSectionMovement", "Movement & controller position")},
          {"help", localized("webxrBindingsMovementHelp", "")},
          {"rows", movement}},
      QVariantMap{{"title", localized("webxrBindingsSectionModifiers", "Modifiers")},
                  {"help", QString()},
                  {"rows", modifiers}},
      QVariantMap{{"title", localized("webxrBindingsSectionButtons", "Controller buttons")},
                  {"help", localized("webxrBindingsButtonsHelp",
                                     "Each action can use keyboard keys, mouse buttons, or both.")},
                  {"rows", buttons}},
  };
}

void WebxrBindingsEditorModel::openKeySheet(const QString& field, const QString& title) {
  const auto* keys = working_.keys(field);
  if (!keys) return;
  sheetField_ = field;
  sheetTitle_ = title;
  mouseSheet_.reset();
  keySheet_.emplace(*keys);
  Q_EMIT sheetChanged();
}

void WebxrBindingsEditorModel::keyDown(int qtKey, quint32 nativeKeysym) {
  if (!keySheet_) return;
  keySheet_->keyDown(WebxrDomKey::fromLogicalKey(qtKey, nativeKeysym), qtKey == Qt::Key_Escape);
  Q_EMIT sheetChanged();
}

void WebxrBindingsEditorModel::removeKeyAt(int index) {
  if (!keySheet_ || index < 0) return;
  keySheet_->removeAt(static_cast<std::size_t>(index));
  Q_EMIT sheetChanged();
}

void WebxrBindingsEditorModel::openMouseSheet(const QString& field, const QString& title) {
  const auto* buttons = working_.buttons(field);
  if (!buttons) return;
  sheetField_ = field;
  sheetTitle_ = title;
  keySheet_.reset();
  mouseSheet_.emplace(*buttons);
  Q_EMIT sheetChanged();
}

void WebxrBindingsEditorModel::toggleButton(int button) {
  if (!mouseSheet_) return;
  mouseSheet_->toggle(button);
  Q_EMIT sheetChanged();
}

bool WebxrBindingsEditorModel::buttonSelected(int button) const {
  return mouseSheet_ && mouseSheet_->selected(button);
}

void WebxrBindingsEditorModel::applySheet() {
  if (keySheet_) working_ = working_.withKeys(sheetField_, keySheet_->keys());
  if (mouseSheet_) working_ = working_.withButtons(sheetField_, mouseSheet_->buttons());
  keySheet_.reset();
  mouseSheet_.reset();
  Q_EMIT changed();
  Q_EMIT sheetChanged();
}

QVariantList WebxrBindingsEditorModel::sheetKeys() const {
  QVariantList out;
  if (keySheet_)
    for (const auto& key : keySheet_->keys()) out << WebxrDomKey::label(key);
  return out;
}

QVariantList WebxrBindingsEditorModel::sheetButtons() const {
  QVariantList out;
  if (mouseSheet_)
    for (int button : mouseSheet_->buttons()) out << button;
  return out;
}

}  // namespace app::features::webxr_browser
