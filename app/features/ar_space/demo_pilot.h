#pragma once
// The demonstration run (ORVELXR_DEMO=1): the program goes through its own screens as a user
// would, with the virtual glasses: connect them, choose the second monitor as the glasses'
// display, and launch the AR space with the first monitor on a panel. Each step is logged
// ("Demo: …") so that a script can follow it.

#include <QString>

#include <QCoro/QCoroTask>

namespace app::features::ar_space {

/// Presses the action labelled `label` of the newest dialog, as a click on it would; false when
/// no dialog has it.
bool press_dialog_action(const QString& label);

/// Whether the environment asks for the demonstration run.
bool demo_requested();
/// Runs the demonstration on the event loop; the returned task ends once the AR space runs (or
/// a step gave up, which is logged).
QCoro::Task<void> run_demo_pilot();

}  // namespace app::features::ar_space
