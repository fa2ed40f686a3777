#pragma once
// The language screen's logic: the "System" choice and one tile per language, the check mark on
// the choice stored when the screen was built, and a selection that stores the choice, reloads
// the table and asks the screen to close.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

#include <optional>

namespace app::services {
class StorageService;
}

namespace app::features::settings {

class LanguageSelectionController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// One map per language in display order: "title" (flag, two spaces, native name),
  /// "subtitle" (English name), "code", "checked".
  Q_PROPERTY(QVariantList languages READ languages CONSTANT)
  Q_PROPERTY(bool systemChecked READ system_checked CONSTANT)

 public:
  /// Takes the storage service from the locator.
  explicit LanguageSelectionController(QObject* parent = nullptr);
  LanguageSelectionController(services::StorageService& storage, QObject* parent = nullptr);

  QVariantList languages() const;
  bool system_checked() const { return !stored_; }

  /// Stores `code` ("" for "System"), reloads the table with it, then asks to close.
  Q_INVOKABLE void select(const QString& code);

 Q_SIGNALS:
  void closeRequested();

 private:
  services::StorageService& storage_;
  std::optional<QString> stored_;  // read once, when the screen is built
};

}  // namespace app::features::settings
