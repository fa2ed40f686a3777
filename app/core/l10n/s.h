#pragma once
// `S`, the process-wide accessor of the localisation table: every screen and service reads its
// texts from `S.current`. `preheat` loads the table for the user's choice (or the system's
// languages) and replaces `current`, so every binding on `S.current` reads again. The application
// locale follows the table: Qt's default locale and Qt's own texts (standard buttons, text-field
// menus) switch with it, and the frame binds its window's locale to `S.locale`.

#include "app/core/l10n/orvel_xr_localizations.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QTranslator>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace app::core::l10n {

class S : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(
      app::core::l10n::OrvelXrLocalizations* current READ current_object NOTIFY currentChanged)
  Q_PROPERTY(QString preferredLocale READ preferred_locale_name NOTIFY currentChanged)
  Q_PROPERTY(QLocale locale READ locale NOTIFY currentChanged)

 public:
  using SystemLanguages = std::function<QStringList()>;

  static S& instance();
  static S* create(QQmlEngine*, QJSEngine*);

  /// Remembers `preferred` (none: the operating system decides), loads the table for it and
  /// makes it `current`.
  void preheat(const std::optional<QLocale>& preferred);
  /// The same for a language code; an empty text is none.
  Q_INVOKABLE void preheat(const QString& language_code);

  /// The table for the preference list of the preferred locale, the system's languages and
  /// English.
  std::unique_ptr<OrvelXrLocalizations> localization() const;

  /// The loaded table. Reading it before the first `preheat` is a programming fault that stops
  /// the process.
  const OrvelXrLocalizations& current() const;
  bool has_current() const { return current_ != nullptr; }

  std::optional<QLocale> preferred_locale() const { return preferred_; }

  /// The language of the loaded table; the system's locale until the first `preheat`, so that a
  /// window can bind to it from the start.
  QLocale locale() const;

  /// Shorthands for `current().text` and `current().format`. A QML binding that must follow a
  /// language switch reads through `S.current` (`S.current.format(...)`), which it then depends on.
  QString text(const QString& key) const { return current().text(key); }
  QString format(const QString& key, const QStringList& arguments) const {
    return current().format(key, arguments);
  }
  Q_INVOKABLE QString format(const QString& key, const QVariant& first) const;
  Q_INVOKABLE QString format(const QString& key, const QVariant& first,
                             const QVariant& second) const;
  Q_INVOKABLE QString format(const QString& key, const QVariant& first, const QVariant& second,
                             const QVariant& third) const;

  /// Where the system's preferred languages come from (Qt's system locale unless a test says).
  void set_system_languages(SystemLanguages source);

 Q_SIGNALS:
  void currentChanged();

 private:
  S() = default;
  OrvelXrLocalizations* current_object() const;
  QString preferred_locale_name() const;
  void follow_in_toolkit(const QLocale& locale);

  std::optional<QLocale> preferred_;
  QPointer<OrvelXrLocalizations> current_;
  SystemLanguages system_languages_;
  std::unique_ptr<QTranslator> toolkit_texts_;
};

}  // namespace app::core::l10n
