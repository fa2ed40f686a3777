#pragma once
// One run of the renderer as a child process: started with an argument vector (never a shell) in
// a process group of its own with standard input from /dev/null; its output arrives as whole
// lines of UTF-8 text; a kill ends the whole group. Also the checks that tell whether a process
// id kept from an earlier run still names our renderer.

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

#include <tl/expected.hpp>

#include "app/core/error.h"

namespace app::services {

class RendererProcess : public QObject {
  Q_OBJECT

 public:
  explicit RendererProcess(QObject* parent = nullptr);
  ~RendererProcess() override;

  /// Starts `program`; `environment` entries replace the inherited ones. Gives the process id.
  core::Result<std::int64_t> start(const QString& program, const QStringList& arguments,
                                   const std::map<QString, QString>& environment = {});
  std::int64_t pid() const { return pid_; }
  /// Ends the process and everything in its group at once; does not wait for the exit.
  core::Result<void> kill();

 Q_SIGNALS:
  void outputLine(const QString& line);
  void errorLine(const QString& line);
  /// The process of `pid` ended with `code` (-1 when it was killed or crashed).
  void exited(std::int64_t pid, int code);

 private:
  void drain(QProcess::ProcessChannel channel, bool flush_partial);

  QProcess process_;
  std::int64_t pid_ = 0;
  QByteArray pending_out_;
  QByteArray pending_err_;
};

/// Where a stored process id can be recognised again.
struct ProcessIdentity {
  std::int64_t startTime = 0;  // clock ticks after boot
  std::uint32_t uid = 0;
  std::string executable;  // resolved path
};

/// The identity of a running process of `pid`, or none when there is none (or it is unreadable).
std::optional<ProcessIdentity> process_identity(std::int64_t pid);

/// True when `pid` runs `executable`, belongs to this user and, when `startTime` is known, was
/// started then: only such a process is ours to kill.
bool is_our_process(std::int64_t pid, const std::optional<std::int64_t>& startTime,
                    const QString& executable);

/// SIGKILL to the group `pid` leads, or to `pid` alone when it leads none.
core::Result<void> kill_process_tree(std::int64_t pid);

}  // namespace app::services
