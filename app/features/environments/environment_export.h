#pragma once
// Exporting an environment file (from the manager or right after a Poly Haven download): the
// save dialog's suggestion and the copy with its message.

#include <QString>
#include <QUrl>

#include <filesystem>

#include <QCoro/QCoroTask>

namespace app::features::environments {

/// The file's name in the documents folder; empty when the file is gone.
QUrl export_suggestion(const std::filesystem::path& file, const QString& documents);
/// Copies the file to `target` in the background (environments run to gigabytes) and tells the
/// user where it went, or why it did not.
QCoro::Task<bool> export_and_tell(std::filesystem::path file, QUrl target);

}  // namespace app::features::environments
