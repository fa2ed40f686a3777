#pragma once
// A restart of the program after it replaced itself: the program to start in its place once this
// one has ended, asked for by the updater and carried out by the runner, which releases the
// single-instance lock first so that the new program takes it over.

#include <QString>

#include <optional>

namespace app::core {

class ProgramRestart {
 public:
  /// The process's request.
  static ProgramRestart& shared();

  /// Asks for `program` to be started once this process has ended, and ends it through the
  /// window's close (which stops the renderer and removes the virtual displays first).
  void request(const QString& program);
  /// The program asked for, if any.
  std::optional<QString> requested() const { return program_; }
  void clear() { program_.reset(); }

 private:
  std::optional<QString> program_;
};

}  // namespace app::core
