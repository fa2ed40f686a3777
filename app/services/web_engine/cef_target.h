#pragma once
// Which build of the renderer's browser-engine runtime this platform needs, and where it is
// downloaded from. The download host, and the archive's size and SHA-256, are settings of the
// build: a runtime is only fetched when all three are known.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace app::services::web_engine {

/// One runtime build.
struct CefTargetInfo {
  QString version;
  QString url;  // HTTPS address of the ZIP archive
  std::int64_t sizeBytes = 0;
  QByteArray sha256;  // raw digest; empty when the build names none

  /// {"version", "url", "size_bytes"} in this order.
  nlohmann::ordered_json toJson() const;
};

/// The words this platform's runtime goes by.
struct CefPlatformWords {
  QString platformKey;        // "linux_x64": messages and "version.json"
  QString architecture;       // "x64": "version.json"
  QString architectureName;   // "Linux (x64)": shown on the screens
  QString targetArchiveName;  // "orvel_web_engine-linux-x64.zip"
  QString systemWord;         // "linux": the install's log line
};

/// Where and what this build downloads; any empty value switches downloading off.
struct CefDownloadSettings {
  QString host;  // "https://downloads.example.org", the paths hang below it
  QByteArray sha256;
  std::optional<std::int64_t> sizeBytes;
};

/// The settings this build was made with.
CefDownloadSettings built_download_settings();

class CefVersionProvider {
 public:
  /// The runtime of `system` ("linux", "windows", "macos") on `architecture` ("x64", "arm64"),
  /// none for any other pair.
  static std::optional<CefTargetInfo> targetFor(const QString& system, const QString& architecture,
                                                const CefDownloadSettings& settings);
  /// The running platform's runtime with the build's settings.
  static std::optional<CefTargetInfo> getTarget();
  /// The running platform's words.
  static CefPlatformWords platformWords();
};

}  // namespace app::services::web_engine
