#include "app/features/environments/environment_export.h"

#include <QStringList>

#include <system_error>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/features/environments/environment_files.h"
#include "app/services/service_log.h"

namespace app::features::environments {

QUrl export_suggestion(const std::filesystem::path& file, const QString& documents) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return {};
  return QUrl::fromLocalFile(documents + QLatin1Char('/') +
                             QString::fromStdString(file.filename().string()));
}

void export_and_tell(const std::filesystem::path& file, const QUrl& target) {
  if (target.isEmpty()) return;
  const QString to = target.isLocalFile() ? target.toLocalFile() : target.toString();
  if (auto done = export_file(file, to.toStdString()); !done) {
    services::log_error("Error exporting an environment: {}", done.error().text.toStdString());
    core::dialogs::UI::presentError(done.error().text);
    return;
  }
  core::dialogs::UI::presentSuccess(
      core::l10n::S::instance().format(QStringLiteral("polyHavenExportSuccess"), QStringList{to}));
}

}  // namespace app::features::environments
