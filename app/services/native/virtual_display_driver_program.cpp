#include "app/services/native/virtual_display_driver_program.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QCoro/QCoroTimer>

#include "app/services/localized_text.h"
#include "app/services/native/log.h"
#include "platform/local_socket.h"
#include "platform/platform.h"
#include "shared/common_kox/storage_manager.h"

namespace app::services::native {
namespace {

constexpr auto kProgramName = "orvelxr-virtual-display-driver";
// The socket the driver serves in the runtime folder.
constexpr std::string_view kDriverSocket = "virtualdisplaydriver";
constexpr std::chrono::milliseconds kPoll{50};

QString start_it_text(const QString& program) {
  return localized("virtualDisplayDriverNotRunning",
                   "The virtual display driver is not running: start {program}", {program});
}

}  // namespace

VirtualDisplayDriverProgram::VirtualDisplayDriverProgram(QString program,
                                                         std::chrono::milliseconds wait)
    : program_(std::move(program)), wait_(wait) {}

VirtualDisplayDriverProgram::~VirtualDisplayDriverProgram() { stop(); }

QString VirtualDisplayDriverProgram::besideProgram() {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kProgramName);
}

bool VirtualDisplayDriverProgram::serving() {
  const auto path = common_kox::storage_manager::runtime_path(kDriverSocket);
  return path && platform::connect_local(*path).has_value();
}

QCoro::Task<core::Result<void>> VirtualDisplayDriverProgram::ensureRunning() {
  // The fake platform has its driver in process.
  if (platform::use_fake_backends() || serving()) co_return core::Result<void>{};
  if (process_.state() == QProcess::NotRunning) {
    if (!QFileInfo(program_).isExecutable()) {
      log()->warn(QStringLiteral("No virtual display driver at ") + program_);
      co_return core::fail(core::ErrorKind::NotFound, start_it_text(QLatin1String(kProgramName)));
    }
    log()->info(QStringLiteral("Starting the virtual display driver ") + program_);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(program_, {});
    if (!process_.waitForStarted(5000)) {
      log()->error(QStringLiteral("The virtual display driver did not start: ") +
                   process_.errorString());
      co_return core::fail(core::ErrorKind::Failed, start_it_text(program_));
    }
  }
  for (auto waited = std::chrono::milliseconds(0); waited < wait_; waited += kPoll) {
    if (serving()) co_return core::Result<void>{};
    if (process_.state() == QProcess::NotRunning) break;
    co_await QCoro::sleepFor(kPoll);
  }
  log()->error("The virtual display driver does not serve its socket");
  co_return core::fail(core::ErrorKind::Failed, start_it_text(program_));
}

void VirtualDisplayDriverProgram::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  // It takes its displays off on SIGTERM.
  process_.terminate();
  if (!process_.waitForFinished(5000)) process_.kill();
  process_.waitForFinished(1000);
}

}  // namespace app::services::native
