#pragma once
// The udev rules that let the user at the seat open the glasses: the rules text made from the
// glasses' USB ids, the check that the system holds it, and its installation with pkexec. Root
// only ever copies a file from a private folder of ours, passed as an argument to a fixed script.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

namespace app::services {

inline constexpr auto kRulesFileName = "70-orvelxr-drivers.rules";

/// The rules file: access for the seated user (uaccess) to the glasses' USB and hidraw nodes.
QString udev_rules_text();

/// Quotes `text` for a POSIX shell (single quotes), so a pasted command keeps it one word.
QString shell_quoted(const QString& text);

/// What a privileged run gave back; `exit_code` is -1 when the program did not start or end.
struct ElevatedRun {
  int exit_code = -1;
  QString out;
  QString err;
};

class LinuxRuleManager {
 public:
  /// Runs an argument vector (program first) and completes when it has ended.
  using Runner = std::function<QCoro::Task<ElevatedRun>(QStringList argv)>;

  struct Setup {
    /// Folders whose rules count as installed; the system's own by default.
    std::vector<std::filesystem::path> rules_folders{"/etc/udev/rules.d", "/usr/lib/udev/rules.d"};
    /// Where the install puts the file.
    std::filesystem::path target_folder = "/etc/udev/rules.d";
    /// The rules file shipped beside the program (read when it exists).
    QString bundled_path;
    /// Where the private staging folders are made.
    std::filesystem::path temp_folder;
    /// pkexec's full path, or empty when there is none.
    std::function<QString()> find_pkexec;
    Runner run;
    /// True where no real USB device is opened (the fake platform): nothing needs the rules.
    bool rules_needed = true;
    /// Runs a clean-up when the application ends (the copy a manual command names must last
    /// until then).
    std::function<void(std::function<void()>)> at_exit;
  };

  /// The system's folders, the shipped file of `bundled_path`, pkexec from the path.
  static Setup system_setup(const QString& bundled_path);

  explicit LinuxRuleManager(Setup setup);

  /// The rules shipped with the program: the bundled file when it is there, else the text made
  /// from the glasses' ids.
  QString bundled_rules() const;
  /// Whether one of the rules folders holds the shipped rules under their name.
  bool has_rules_installed() const;
  bool has_pkexec() const;
  /// Copies the shipped rules into a fresh private folder; the copy's path, or none.
  std::optional<QString> stage_bundled_rules_file() const;
  /// Installs the rules through pkexec; true when every step succeeded.
  QCoro::Task<bool> install_rules() const;
  /// The command a user can run by hand, over a fresh staged copy that goes when the app ends.
  QString manual_rules_install_command() const;
  /// The argument vector of the privileged install of `staged`.
  QStringList install_argv(const QString& pkexec, const QString& staged) const;

 private:
  Setup setup_;
};

}  // namespace app::services
