#include "app/core/l10n/s.h"

#include "app/core/l10n/locale_resolution.h"
#include "app/core/l10n/log.h"
#include "app/core/locator.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QLibraryInfo>
#include <QQmlEngine>

namespace app::core::l10n {
namespace {

QStringList qt_system_languages() { return QLocale::system().uiLanguages(); }

}  // namespace

S& S::instance() {
  // Registered at first use: services read their texts before start-up registers the rest.
  return Locator::instance().get_or_add<S>(QStringLiteral("S"),
                                           [] { return std::unique_ptr<S>(new S); });
}

S* S::create(QQmlEngine*, QJSEngine*) {
  S* accessor = &instance();
  QJSEngine::setObjectOwnership(accessor, QJSEngine::CppOwnership);
  return accessor;
}

void S::preheat(const std::optional<QLocale>& preferred) {
  preferred_ = preferred;
  std::unique_ptr<OrvelXrLocalizations> next = localization();
  next->setParent(this);
  // Bindings still hold the old table until they have read the new one.
  if (current_ != nullptr) current_->deleteLater();
  current_ = next.release();
  follow_in_toolkit(QLocale(current_->locale_name()));
  Q_EMIT currentChanged();
}

void S::preheat(const QString& language_code) {
  if (language_code.isEmpty()) {
    preheat(std::nullopt);
  } else {
    preheat(QLocale(language_code));
  }
}

std::unique_ptr<OrvelXrLocalizations> S::localization() const {
  const QStringList system = system_languages_ ? system_languages_() : qt_system_languages();
  const QLocale chosen = resolve_locale(preference_list(preferred_, system));
  auto table = lookup_orvel_xr_localizations(chosen);
  if (!table) {
    log()->error("{}", table.error().text.toStdString());
    table = lookup_orvel_xr_localizations(QLocale(QLocale::English));
    if (!table) qFatal("%s", qPrintable(table.error().text));
  }
  return std::move(*table);
}

const OrvelXrLocalizations& S::current() const {
  if (current_ == nullptr)
    qFatal("S.current was read before S.preheat loaded the localisation table");
  return *current_;
}

OrvelXrLocalizations* S::current_object() const {
  return const_cast<OrvelXrLocalizations*>(&current());
}

QLocale S::locale() const {
  return current_ != nullptr ? QLocale(current_->locale_name()) : QLocale::system();
}

void S::follow_in_toolkit(const QLocale& locale) {
  QLocale::setDefault(locale);
  if (toolkit_texts_ != nullptr) {
    QCoreApplication::removeTranslator(toolkit_texts_.get());
    toolkit_texts_.reset();
  }
  // English needs none: Qt's own texts are English. A missing catalogue leaves them English too.
  auto texts = std::make_unique<QTranslator>();
  if (texts->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(texts.get());
    toolkit_texts_ = std::move(texts);
  }
}

QString S::preferred_locale_name() const {
  return preferred_ ? canonical_language_code(*preferred_) : QString();
}

QString S::format(const QString& key, const QVariant& first) const {
  return current().format(key, first);
}

QString S::format(const QString& key, const QVariant& first, const QVariant& second) const {
  return current().format(key, first, second);
}

QString S::format(const QString& key, const QVariant& first, const QVariant& second,
                  const QVariant& third) const {
  return current().format(key, first, second, third);
}

void S::set_system_languages(SystemLanguages source) { system_languages_ = std::move(source); }

}  // namespace app::core::l10n
