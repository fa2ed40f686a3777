#pragma once
// Qt's and QML's own messages (a QML binding error, a missing file, a Qt warning) as records of
// the app's log, each at its own level.

namespace app::core::logging {

/// From now on every Qt message is a record of the module logger "qt::" + its category ("qt::qml",
/// "qt::default"): debug and info at their levels, warnings as warnings, critical and fatal as
/// errors. Nothing goes to the console any more.
void route_qt_messages();

}  // namespace app::core::logging
