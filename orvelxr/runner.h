#pragma once
// The program's entry: one instance per user, then the Qt application with the main window, the
// play-mode input channel, the app's start-up and its frame, until the window is destroyed.

#include <string>
#include <vector>

namespace orvelxr {

/// The process arguments after the program path, each as valid UTF-8 or "".
std::vector<std::string> launch_arguments(int argc, char** argv);

/// Exit code 0 for a normal end or a hand-over to the running instance, 1 for a failed start.
int run(int argc, char** argv);

}  // namespace orvelxr
