#pragma once
// The bindings editor's working copy for its page and its two sheets: rows with their labels,
// the key sheet (keys added by pressing them) and the mouse sheet (buttons toggled). Nothing is
// stored before Save.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

#include "app/features/webxr_browser/webxr_binding_list_editors.h"
#include "app/features/webxr_browser/webxr_play_mode_bindings.h"

namespace app::features::webxr_browser {

class WebxrBindingsEditorModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// Sections of rows: {title, help, rows: [{kind: "keys"|"action", label, keysField,
  /// buttonsField, keys, buttons}]}.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  Q_PROPERTY(QStringList mouseAxisInstructions READ mouseAxisInstructions CONSTANT)
  Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY sheetChanged)
  Q_PROPERTY(QVariantList sheetKeys READ sheetKeys NOTIFY sheetChanged)
  Q_PROPERTY(QString sheetError READ sheetError NOTIFY sheetChanged)
  Q_PROPERTY(bool sheetCanAdd READ sheetCanAdd NOTIFY sheetChanged)
  Q_PROPERTY(QVariantList sheetButtons READ sheetButtons NOTIFY sheetChanged)

 public:
  using QObject::QObject;

  Q_INVOKABLE void open(const QString& bindingsJson);
  Q_INVOKABLE void reset();
  /// The working copy as stored JSON, for the browser to adopt.
  Q_INVOKABLE QString result() const { return working_.toJsonString(); }

  Q_INVOKABLE void openKeySheet(const QString& field, const QString& title);
  /// A key-down in the key sheet's capture area (Qt key and native keysym).
  Q_INVOKABLE void keyDown(int qtKey, quint32 nativeKeysym);
  Q_INVOKABLE void removeKeyAt(int index);
  Q_INVOKABLE void openMouseSheet(const QString& field, const QString& title);
  Q_INVOKABLE void toggleButton(int button);
  Q_INVOKABLE bool buttonSelected(int button) const;
  Q_INVOKABLE QString buttonLabel(int button) const { return WebxrMouseButton::label(button); }
  /// Done: the sheet's list replaces the one it edits. A dismissed sheet changes nothing.
  Q_INVOKABLE void applySheet();

  QVariantList sections() const;
  QStringList mouseAxisInstructions() const {
    return WebxrPlayModeBindings::mouseAxisInstructions();
  }
  QString sheetTitle() const { return sheetTitle_; }
  QVariantList sheetKeys() const;
  QString sheetError() const { return keySheet_ ? keySheet_->error() : QString(); }
  bool sheetCanAdd() const { return keySheet_ && keySheet_->canAdd(); }
  QVariantList sheetButtons() const;
  const WebxrPlayModeBindings& working() const { return working_; }

 Q_SIGNALS:
  void changed();
  void sheetChanged();

 private:
  WebxrPlayModeBindings working_;
  QString sheetField_;
  QString sheetTitle_;
  std::optional<KeyListEditor> keySheet_;
  std::optional<MouseButtonListEditor> mouseSheet_;
};

}  // namespace app::features::webxr_browser
