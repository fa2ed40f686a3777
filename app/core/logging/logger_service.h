#pragma once
// The app's log: one file, "orvelxr.log", emptied at every start. Records are built at the call
// and written by a thread of the logger's own, so a logging call never waits and never fails.

#include <QString>

#include <atomic>
#include <chrono>
#include <concepts>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "shared/common_kox/channel.h"

namespace app::core::logging {

/// Opens a folder in the system's file browser.
using FolderOpener = std::function<void(const QString& folder)>;
/// The per-user application-data folder of the app, or "" when the platform has none.
using SupportFolder = std::function<QString()>;

inline constexpr std::string_view kLogFileName = "orvelxr.log";

class LoggerService {
 public:
  LoggerService();
  LoggerService(FolderOpener opener, SupportFolder support_folder);
  ~LoggerService();
  LoggerService(const LoggerService&) = delete;
  LoggerService& operator=(const LoggerService&) = delete;

  /// The process's logger (`loggerService`), registered in the locator at its first use.
  static LoggerService& shared();

  /// Opens the log file in `folder`, or in the support folder when none; the file is emptied.
  /// Failures are ignored and leave the logger absent. Only the first call has an effect.
  void init(const std::optional<QString>& folder);

  void debug(const QString& text) noexcept;
  void info(const QString& text) noexcept;
  /// The time stamp, " [WARN] " and the text.
  void warning(const QString& text) noexcept;
  /// The text, at most four lines of the caller's stack, then the time stamp and " [ERROR] ".
  void error(const QString& text) noexcept;
  /// The same with `skip` more frames of the caller left out of the stack.
  void error(const QString& text, int skip) noexcept;

  /// Opens the log folder ("" when there is none) in the file browser; failures are ignored.
  void openLogDirectory();

  /// The folder remembered by `init`, or "".
  QString logFolder() const;
  /// The log file's path, or "" before a successful `init`.
  QString logFilePath() const;
  /// Waits until every record handed over so far is written; false when `limit` ran out.
  bool flush(std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  void hand_over(std::string record) noexcept;
  void write_records(std::stop_token stop, common_kox::Receiver<std::string> records, int fd);

  FolderOpener opener_;
  SupportFolder support_folder_;
  mutable std::mutex mutex_;
  bool initialised_ = false;
  QString folder_;
  QString path_;
  std::optional<common_kox::Sender<std::string>> records_;
  std::atomic<unsigned long long> handed_{0};
  std::atomic<unsigned long long> written_{0};
  std::jthread writer_;
};

/// The text form of an error value, as an error record shows it.
inline QString log_text(const QString& text) { return text; }
inline QString log_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString log_text(const char* text) { return QString::fromUtf8(text); }
inline QString log_text(const std::exception& error) { return QString::fromUtf8(error.what()); }
/// Error values of the project: `{kind, text}`.
template <class E>
requires requires(const E& e) { e.text; }
QString log_text(const E& error) { return log_text(error.text); }

/// Opens the process's log and makes it the sink of every module logger (module_log.h) and of
/// Qt's own messages (qt_messages.h).
void initLogger(const std::optional<QString>& folder);
void openLogDirectory();

}  // namespace app::core::logging
