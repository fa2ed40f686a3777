#include "app/services/linux_rule_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>

#include <fmt/format.h>
#include <QCoro/QCoroProcess>

#include "app/services/log.h"
#include "platform/platform.h"
#include "shared/ar_driver_utils/usb_ids.h"

namespace app::services {
namespace {

namespace fs = std::filesystem;

// A rules file is a few kilobytes; anything bigger under our name is not ours.
constexpr std::uintmax_t kMaxRulesSize = 64 * 1024;
// pkexec waits for the user's password.
constexpr auto kInstallTimeout = std::chrono::minutes(5);

// Root copies "$1" to "$2"; neither is ever part of the script text.
constexpr auto kInstallScript =
    "install -m 0644 -o root -g root -- \"$1\" \"$2\" &&\n"
    "udevadm control --reload-rules &&\n"
    "udevadm trigger\n";

std::optional<QString> read_small_file(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > kMaxRulesSize || error) {
    return std::nullopt;
  }
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.read(static_cast<qint64>(kMaxRulesSize)));
}

QCoro::Task<ElevatedRun> run_process(QStringList argv) {
  ElevatedRun run;
  if (argv.isEmpty()) co_return run;
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  const QString program = argv.takeFirst();
  if (!co_await qCoro(process).start(program, argv)) {
    run.err = process.errorString();
    co_return run;
  }
  const bool ended = co_await qCoro(process).waitForFinished(kInstallTimeout);
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  if (!ended) {
    process.kill();
    process.waitForFinished(1000);
    co_return run;
  }
  if (process.exitStatus() == QProcess::NormalExit) run.exit_code = process.exitCode();
  co_return run;
}

// A fresh folder only this user can enter, with `content` in it under the rules file's name.
std::optional<fs::path> stage_in_private_folder(const fs::path& temp, const QString& content) {
  std::string pattern = (temp / "orvelxr-udev-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  const fs::path folder = pattern;
  const fs::path file = folder / kRulesFileName;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    ::rmdir(folder.c_str());
    return std::nullopt;
  }
  const QByteArray bytes = content.toUtf8();
  const bool written = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) ==
                       static_cast<ssize_t>(bytes.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return std::nullopt;
  }
  return file;
}

void remove_staged(const QString& staged) {
  const fs::path file = staged.toStdString();
  std::error_code ignored;
  fs::remove(file, ignored);
  fs::remove(file.parent_path(), ignored);
}

std::string hex4(std::uint16_t id) { return fmt::format("{:04x}", id); }

}  // namespace

QString udev_rules_text() {
  std::string text =
      "# OrvelXR: lets the user at the seat open supported AR glasses (USB and HID nodes).\n";
  for (const auto& id : ar_driver_utils::glasses_usb_ids()) {
    std::string match = "ATTRS{idVendor}==\"" + hex4(id.vendor_id) + "\"";
    if (id.product_id) match += ", ATTRS{idProduct}==\"" + hex4(*id.product_id) + "\"";
    text += "SUBSYSTEM==\"usb\", " + match + ", TAG+=\"uaccess\"\n";
    text += "KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", " + match + ", TAG+=\"uaccess\"\n";
  }
  // The virtual gamepad of game mode is a uinput device.
  text +=
      "KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", "
      "OPTIONS+=\"static_node=uinput\"\n";
  return QString::fromStdString(text);
}

QString shell_quoted(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

LinuxRuleManager::Setup LinuxRuleManager::system_setup(const QString& bundled_path) {
  Setup setup;
  setup.bundled_path = bundled_path;
  setup.temp_folder = QDir::tempPath().toStdString();
  setup.find_pkexec = [] { return QStandardPaths::findExecutable(QStringLiteral("pkexec")); };
  setup.run = run_process;
  setup.rules_needed = !platform::use_fake_backends();
  setup.at_exit = [](std::function<void()> clean_up) {
    if (auto* application = QCoreApplication::instance()) {
      QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                       std::move(clean_up));
    }
  };
  return setup;
}

LinuxRuleManager::LinuxRuleManager(Setup setup) : setup_(std::move(setup)) {}

QString LinuxRuleManager::bundled_rules() const {
  if (!setup_.bundled_path.isEmpty()) {
    if (auto shipped = read_small_file(setup_.bundled_path.toStdString())) return *shipped;
  }
  return udev_rules_text();
}

bool LinuxRuleManager::has_rules_installed() const {
  if (!setup_.rules_needed) return true;
  const QString wanted = bundled_rules();
  for (const auto& folder : setup_.rules_folders) {
    if (read_small_file(folder / kRulesFileName) == wanted) return true;
  }
  return false;
}

bool LinuxRuleManager::has_pkexec() const {
  const QString path = setup_.find_pkexec ? setup_.find_pkexec() : QString();
  log()->debug(QStringLiteral("PkexecPath: ") + path);
  return !path.isEmpty();
}

std::optional<QString> LinuxRuleManager::stage_bundled_rules_file() const {
  auto staged = stage_in_private_folder(setup_.temp_folder, bundled_rules());
  if (!staged) return std::nullopt;
  return QString::fromStdString(staged->string());
}

QStringList LinuxRuleManager::install_argv(const QString& pkexec, const QString& staged) const {
  const QString target = QString::fromStdString((setup_.target_folder / kRulesFileName).string());
  return {pkexec,
          QStringLiteral("/bin/sh"),
          QStringLiteral("-c"),
          QString::fromLatin1(kInstallScript),
          QStringLiteral("sh"),
          staged,
          target};
}

QCoro::Task<bool> LinuxRuleManager::install_rules() const {
  const QString pkexec = setup_.find_pkexec ? setup_.find_pkexec() : QString();
  if (pkexec.isEmpty() || !setup_.run) co_return false;
  const auto staged = stage_bundled_rules_file();
  if (!staged) {
    log()->error(QStringLiteral("Could not stage the USB rules file"));
    co_return false;
  }
  const ElevatedRun run = co_await setup_.run(install_argv(pkexec, *staged));
  log()->debug(QStringLiteral("Result ") + run.out + QStringLiteral(", Err: ") + run.err);
  remove_staged(*staged);
  co_return run.exit_code == 0;
}

QString LinuxRuleManager::manual_rules_install_command() const {
  const auto staged = stage_bundled_rules_file();
  if (staged && setup_.at_exit) setup_.at_exit([path = *staged] { remove_staged(path); });
  const QString source = staged ? *staged : setup_.bundled_path;
  const QString target = QString::fromStdString((setup_.target_folder / kRulesFileName).string());
  return QStringLiteral("sudo cp ") + shell_quoted(source) + QLatin1Char(' ') + target +
         QStringLiteral(" &&\nsudo udevadm control --reload-rules &&\nsudo udevadm trigger\n");
}

}  // namespace app::services
