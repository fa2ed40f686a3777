#include "app/features/environments/environment_export.h"

#include <QStringList>

#include <system_error>

#include <QCoro/QCoroFuture>

#include "app/common/background_work.h"
#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/features/environments/environment_files.h"
#include "app/features/environments/log.h"

namespace app::features::environments {

QUrl export_suggestion(const std::filesystem::path& file, const QString& documents) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return {};
  return QUrl::fromLocalFile(documents + QLatin1Char('/') +
                             QString::fromStdString(file.filename().string()));
}

QCoro::Task<bool> export_and_tell(std::filesystem::path file, QUrl target) {
  if (target.isEmpty()) co_return false;
  const QString to = target.isLocalFile() ? target.toLocalFile() : target.toString();
  const std::filesystem::path destination = to.toStdString();
  auto work = common::in_background([file, destination] { return export_file(file, destination); });
  const auto done = co_await work;
  if (!done) {
    log()->error("Error exporting an environment: {}", done.error().text.toStdString());
    core::dialogs::UI::presentError(done.error().text);
    co_return false;
  }
  core::dialogs::UI::presentSuccess(
      core::l10n::S::instance().format(QStringLiteral("polyHavenExportSuccess"), QStringList{to}));
  co_return true;
}

}  // namespace app::features::environments
