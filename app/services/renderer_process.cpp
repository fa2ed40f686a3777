#include "app/services/renderer_process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app::services {
namespace {

// A line longer than this is passed on in pieces, so a child that never writes a line feed
// cannot make the UI buffer without end.
constexpr qsizetype kMaxLine = 64 * 1024;

QString errno_text(int error) { return QString::fromUtf8(std::strerror(error)); }

}  // namespace

RendererProcess::RendererProcess(QObject* parent) : QObject(parent) {
  process_.setStandardInputFile(QProcess::nullDevice());
  // Its own group, so that a kill also ends the helpers it starts.
  process_.setChildProcessModifier([] { ::setpgid(0, 0); });
  connect(&process_, &QProcess::readyReadStandardOutput, this,
          [this] { drain(QProcess::StandardOutput, false); });
  connect(&process_, &QProcess::readyReadStandardError, this,
          [this] { drain(QProcess::StandardError, false); });
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    drain(QProcess::StandardOutput, true);
    drain(QProcess::StandardError, true);
    Q_EMIT exited(pid_, status == QProcess::NormalExit ? code : -1);
  });
}

RendererProcess::~RendererProcess() {
  if (process_.state() != QProcess::NotRunning) {
    (void)kill();
    process_.waitForFinished(1000);
  }
}

core::Result<std::int64_t> RendererProcess::start(const QString& program,
                                                  const QStringList& arguments,
                                                  const std::map<QString, QString>& environment) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) env.insert(name, value);
  process_.setProcessEnvironment(env);
  process_.setProgram(program);
  process_.setArguments(arguments);
  process_.start(QIODevice::ReadOnly);
  if (!process_.waitForStarted(5000)) {
    return core::fail(core::ErrorKind::Failed, process_.errorString());
  }
  pid_ = process_.processId();
  return pid_;
}

core::Result<void> RendererProcess::kill() {
  if (pid_ <= 0 || process_.state() == QProcess::NotRunning) return {};
  return kill_process_tree(pid_);
}

void RendererProcess::drain(QProcess::ProcessChannel channel, bool flush_partial) {
  process_.setReadChannel(channel);
  QByteArray& pending = channel == QProcess::StandardOutput ? pending_out_ : pending_err_;
  pending += process_.readAll();
  const auto emit_line = [&](const QByteArray& bytes) {
    // Invalid UTF-8 becomes replacement characters rather than lost text.
    const QString line = QString::fromUtf8(bytes);
    if (channel == QProcess::StandardOutput) {
      Q_EMIT outputLine(line);
    } else {
      Q_EMIT errorLine(line);
    }
  };
  qsizetype start = 0;
  for (qsizetype end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1) {
    QByteArray line = pending.mid(start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    emit_line(line);
  }
  pending.remove(0, start);
  while (pending.size() > kMaxLine) {
    emit_line(pending.left(kMaxLine));
    pending.remove(0, kMaxLine);
  }
  if (flush_partial && !pending.isEmpty()) {
    emit_line(pending);
    pending.clear();
  }
}

std::optional<ProcessIdentity> process_identity(std::int64_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat st {};
  if (::stat(proc.c_str(), &st) != 0) return std::nullopt;
  std::ifstream stat_file(proc + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks and parentheses: fields follow the last ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // Field 3 (state) is the first after the name; the start time is field 22.
  for (int index = 3; index <= 22 && (fields >> field); ++index) {
    if (index == 22) {
      ProcessIdentity identity;
      try {
        identity.startTime = std::stoll(field);
      } catch (...) {
        return std::nullopt;
      }
      identity.uid = st.st_uid;
      std::error_code error;
      identity.executable = std::filesystem::read_symlink(proc + "/exe", error).string();
      return identity;
    }
  }
  return std::nullopt;
}

bool is_our_process(std::int64_t pid, const std::optional<std::int64_t>& startTime,
                    const QString& executable) {
  const auto identity = process_identity(pid);
  if (!identity || identity->uid != ::getuid()) return false;
  if (startTime && *startTime != identity->startTime) return false;
  std::error_code error;
  const auto expected = std::filesystem::weakly_canonical(executable.toStdString(), error);
  if (error || identity->executable.empty()) return false;
  // A binary replaced while it runs shows as "<path> (deleted)".
  std::string running = identity->executable;
  constexpr std::string_view kDeleted = " (deleted)";
  if (running.ends_with(kDeleted)) running.resize(running.size() - kDeleted.size());
  return running == expected.string();
}

core::Result<void> kill_process_tree(std::int64_t pid) {
  if (pid <= 0) return core::fail(core::ErrorKind::NotFound, QStringLiteral("no process id"));
  const pid_t id = static_cast<pid_t>(pid);
  const pid_t target = ::getpgid(id) == id ? -id : id;
  if (::kill(target, SIGKILL) != 0) {
    const int error = errno;
    return core::fail(platform::errno_kind(error), errno_text(error));
  }
  return {};
}

}  // namespace app::services
