#pragma once
// The program's entry: one instance per user, then the Qt application with the main window, the
// play-mode input channel, the app's start-up and its frame, until the window is destroyed.

#include <string>
#include <vector>

namespace orvelxr {

/// The process arguments after the program path, each as valid UTF-8 or "".
std::vector<std::string> launch_arguments(int argc, char** argv);

/// Exit code 0 for a normal end or a hand-over to the running instance, 1 for a failed start.
/// After an update asked for a restart, the process becomes the new program with the same
/// arguments once the app has ended and the single-instance lock is released.
int run(int argc, char** argv);

/// Replaces this process with `program` and `arguments`; returns only when that fails.
void restart_into(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace orvelxr
