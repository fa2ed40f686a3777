// The Qt Quick test runner: the app's QML module is linked in statically.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

QUICK_TEST_MAIN(app_quick_tests)
