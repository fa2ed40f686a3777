// The Qt Quick test runner: the app's QML module is linked in statically. As at the app's
// start-up, the localisation table is loaded (English) before any screen is built.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <QObject>
#include <QQmlEngine>

#include "app/core/l10n/s.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

class QuickTestSetup : public QObject {
  Q_OBJECT

 public Q_SLOTS:
  void applicationAvailable() { app::core::l10n::S::instance().preheat(QStringLiteral("en")); }
  // The module's qmldir and QML files are resources below qrc:/OrvelXr.
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(app_quick_tests, QuickTestSetup)

#include "quick_test_main.moc"
