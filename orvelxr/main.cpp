// orvelxr: the program the user starts.
#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QQmlApplicationEngine>

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QQmlApplicationEngine engine;
  engine.load(QUrl(QStringLiteral("qrc:/OrvelXr/Main.qml")));
  if (engine.rootObjects().isEmpty()) return 1;
  return application.exec();
}
