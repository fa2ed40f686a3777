#include "app/services/web_engine/cef_target.h"

#include <QSysInfo>

namespace app::services::web_engine {
namespace {

struct TargetRow {
  const char* system;
  const char* architecture;
  const char* version;
  const char* path;
  std::int64_t sizeBytes;
};

constexpr TargetRow kTargets[] = {
    {"macos", "arm64", "154.0.34", "/webengine/orvel_web_engine_154_0_34_macos_v2_arm64.zip",
     144067106},
    {"macos", "x64", "154.0.34", "/webengine/orvel_web_engine_154_0_34_macos_v2_x64.zip",
     155519645},
    {"windows", "x64", "154.5.0", "/webengine/orvel_web_engine-windows-x64.zip", 160000000},
    {"windows", "arm64", "154.5.0", "/webengine/orvel_web_engine-windows-arm64.zip", 160000000},
    {"linux", "x64", "154.5.0", "/webengine/orvel_web_engine-linux-x64.zip", 160000000},
};

QString running_architecture() {
  const QString cpu = QSysInfo::currentCpuArchitecture();
  if (cpu == QLatin1String("x86_64")) return QStringLiteral("x64");
  if (cpu == QLatin1String("arm64")) return QStringLiteral("arm64");
  return cpu;
}

}  // namespace

nlohmann::ordered_json CefTargetInfo::toJson() const {
  nlohmann::ordered_json json;
  json["version"] = version.toStdString();
  json["url"] = url.toStdString();
  json["size_bytes"] = sizeBytes;
  return json;
}

std::optional<CefTargetInfo> CefVersionProvider::targetFor(const QString& system,
                                                           const QString& architecture,
                                                           const CefDownloadSettings& settings) {
  for (const auto& row : kTargets) {
    if (system != QLatin1String(row.system) || architecture != QLatin1String(row.architecture))
      continue;
    CefTargetInfo target;
    target.version = QString::fromLatin1(row.version);
    QString host = settings.host.trimmed();
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    // Without its host, size and digest the archive cannot be fetched and checked, so the
    // build offers no download at all.
    const bool downloadable = !host.isEmpty() && !settings.sha256.isEmpty() && settings.sizeBytes;
    target.url = downloadable ? host + QLatin1String(row.path) : QString();
    target.sizeBytes = settings.sizeBytes.value_or(row.sizeBytes);
    target.sha256 = settings.sha256;
    return target;
  }
  return std::nullopt;
}

std::optional<CefTargetInfo> CefVersionProvider::getTarget() {
  return targetFor(platformWords().systemWord, running_architecture(), built_download_settings());
}

CefPlatformWords CefVersionProvider::platformWords() {
  const QString architecture = running_architecture();
  const QString name =
      architecture == QLatin1String("arm64") ? QStringLiteral("ARM64") : architecture;
  return {
      QStringLiteral("linux_") + architecture, architecture, QStringLiteral("Linux (%1)").arg(name),
      QStringLiteral("orvel_web_engine-linux-%1.zip").arg(architecture), QStringLiteral("linux")};
}

CefDownloadSettings built_download_settings() {
  CefDownloadSettings settings;
  settings.host = QStringLiteral(ORVELXR_WEB_ENGINE_HOST);
  settings.sha256 = QByteArray::fromHex(QByteArrayLiteral(ORVELXR_WEB_ENGINE_SHA256));
  bool ok = false;
  const auto size = QByteArrayLiteral(ORVELXR_WEB_ENGINE_SIZE).toLongLong(&ok);
  if (ok && size > 0) settings.sizeBytes = size;
  return settings;
}

}  // namespace app::services::web_engine
