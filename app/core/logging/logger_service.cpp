#include "app/core/logging/logger_service.h"

#include <QDesktopServices>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "app/core/locator.h"
#include "app/core/logging/log_redaction.h"
#include "app/core/logging/module_log.h"
#include "app/core/logging/qt_messages.h"
#include "shared/common_kox/logging/log_file.h"

namespace app::core::logging {
namespace {

constexpr int kMaxStackLines = 4;
constexpr int kMaxFrames = 64;
constexpr auto kWriterPoll = std::chrono::milliseconds(50);

// Keeps the compiler from turning a call into a jump, which would take a frame off the stack
// that the error record's skip count relies on.
#define ORVELXR_KEEP_FRAME() asm volatile("" ::: "memory")

// "dd-MM HH:mm:ss" in local time.
std::string time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:02}-{:02} {:02}:{:02}:{:02}", local.tm_mday, local.tm_mon + 1,
                     local.tm_hour, local.tm_min, local.tm_sec);
}

std::vector<std::string> split_lines(const QString& text) {
  std::vector<std::string> lines;
  const QStringList parts = QString(text)
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                .split(QRegularExpression(QStringLiteral("[\n\r]")));
  for (const QString& part : parts) lines.push_back(part.toStdString());
  return lines;
}

std::string join_record(const std::vector<std::string>& lines) {
  std::string record;
  for (const auto& line : lines) {
    record += line;
    record += '\n';
  }
  return record;
}

// "binary(mangled+0x1f) [0x...]" with the function's name demangled where it is known.
std::string describe_frame(const char* symbol) {
  std::string text = symbol;
  const auto open = text.find('(');
  const auto plus = text.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return text;
  const std::string mangled = text.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
  if (status != 0 || !name) return text;
  return text.substr(0, open + 1) + name.get() + text.substr(plus);
}

// The caller's stack as record lines, leaving out this function's frame and `skip` more.
[[gnu::noinline]] std::vector<std::string> stack_lines(int skip) {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                       &std::free);
  std::vector<std::string> lines;
  if (!symbols) return lines;
  // A record from a module logger starts outside the logger library's outermost frame.
  int first = skip + 1;
  for (int i = first; i < count; ++i) {
    if (std::string_view(symbols.get()[i]).find("libspdlog") != std::string_view::npos)
      first = i + 1;
  }
  for (int i = first; i < count && static_cast<int>(lines.size()) < kMaxStackLines; ++i) {
    const std::string description = describe_frame(symbols.get()[i]);
    if (description.empty() || description.find("app::core::logging::") != std::string::npos ||
        description.find("spdlog::") != std::string::npos) {
      continue;
    }
    lines.push_back(fmt::format("#{}   {}", lines.size(), description));
  }
  return lines;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk drops the record; the app goes on
    done += static_cast<std::size_t>(n);
  }
}

void open_in_file_browser(const QString& folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString application_support_folder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

}  // namespace

LoggerService::LoggerService() : LoggerService(open_in_file_browser, application_support_folder) {}

LoggerService::LoggerService(FolderOpener opener, SupportFolder support_folder)
    : opener_(std::move(opener)), support_folder_(std::move(support_folder)) {}

LoggerService::~LoggerService() {
  {
    std::lock_guard lock(mutex_);
    records_.reset();  // the writer drains what is left, then ends
  }
  if (writer_.joinable()) writer_.join();
}

LoggerService& LoggerService::shared() {
  return Locator::instance().get_or_add<LoggerService>(QStringLiteral("LoggerService"), [] {
    // The process has one log: after a clear of the locator (tests) the module loggers still
    // write to the one they were routed to, and it comes back.
    if (auto routed = routed_logger()) return routed;
    return std::make_shared<LoggerService>();
  });
}

void LoggerService::init(const std::optional<QString>& folder) {
  std::lock_guard lock(mutex_);
  if (initialised_) return;
  initialised_ = true;
  try {
    folder_ = folder.value_or(QString());
    // An empty folder names no place either.
    if (folder_.isEmpty()) folder_ = support_folder_ ? support_folder_() : QString();
    if (folder_.isEmpty()) return;
    if (!common_kox::logging::make_log_folder(QFile::encodeName(folder_).toStdString())) return;
    const QString path = folder_ + QLatin1Char('/') + QString::fromUtf8(kLogFileName.data());
    const int fd = common_kox::logging::open_log_file(QFile::encodeName(path).toStdString(), true);
    if (fd < 0) return;
    auto [sender, receiver] = common_kox::make_channel<std::string>(0);
    records_ = std::move(sender);
    path_ = path;
    writer_ =
        std::jthread([this, fd, receiver = std::move(receiver)](std::stop_token stop) mutable {
          write_records(stop, std::move(receiver), fd);
        });
  } catch (...) {
    records_.reset();
    path_.clear();
  }
}

void LoggerService::write_records(std::stop_token stop, common_kox::Receiver<std::string> records,
                                  int fd) {
  for (;;) {
    auto record = records.receive_for(kWriterPoll);
    if (record) {
      write_all(fd, *record);
      written_.fetch_add(1);
      continue;
    }
    if (record.error() == common_kox::RecvFailure::Disconnected || stop.stop_requested()) break;
  }
  ::close(fd);
}

void LoggerService::hand_over(std::string record) noexcept {
  std::lock_guard lock(mutex_);
  if (!records_) return;
  handed_.fetch_add(1);
  if (!records_->send(std::move(record))) handed_.fetch_sub(1);
}

void LoggerService::debug(const QString& text) noexcept {
  try {
    const std::string stamp = time_stamp();
    auto lines = split_lines(redact_secrets(text));
    lines.front() = stamp + " " + lines.front();
    hand_over(join_record(lines));
  } catch (...) {
  }
}

void LoggerService::info(const QString& text) noexcept { debug(text); }

void LoggerService::warning(const QString& text) noexcept {
  try {
    const std::string stamp = time_stamp();
    auto lines = split_lines(redact_secrets(text));
    lines.front() = stamp + " [WARN] " + lines.front();
    hand_over(join_record(lines));
  } catch (...) {
  }
}

void LoggerService::error(const QString& text) noexcept {
  error(text, 1);
  ORVELXR_KEEP_FRAME();
}

void LoggerService::error(const QString& text, int skip) noexcept {
  try {
    const std::string stamp = time_stamp();
    auto lines = split_lines(redact_secrets(text));
    for (auto& line : stack_lines(skip + 1)) lines.push_back(std::move(line));
    lines.push_back(stamp + " [ERROR] ");
    hand_over(join_record(lines));
  } catch (...) {
  }
  ORVELXR_KEEP_FRAME();
}

void LoggerService::openLogDirectory() {
  QString folder;
  {
    std::lock_guard lock(mutex_);
    folder = folder_;
  }
  try {
    if (opener_) opener_(folder);
  } catch (...) {
  }
}

QString LoggerService::logFolder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

QString LoggerService::logFilePath() const {
  std::lock_guard lock(mutex_);
  return path_;
}

bool LoggerService::flush(std::chrono::milliseconds limit) {
  const auto target = handed_.load();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (written_.load() < target) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void initLogger(const std::optional<QString>& folder) {
  LoggerService::shared().init(folder);
  route_module_logs_to(Locator::instance().share<LoggerService>());
  route_qt_messages();
}

void openLogDirectory() { LoggerService::shared().openLogDirectory(); }

}  // namespace app::core::logging
