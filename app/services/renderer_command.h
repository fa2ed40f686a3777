#pragma once
// The renderer's command line as the UI builds it, from values already turned into their texts.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "app/services/ar_server.h"
#include "app/services/gpu_backend.h"

namespace app::services {

struct RendererCommandInputs {
  std::optional<QString> startRecordJson;  // AR-space starts only
  QString assetsPath;
  std::optional<QString> deviceTypeJson;
  std::optional<QString> imuFilterJson;
  QString glassesConfigJson;
  bool useVulkan = false;
  Dx12CompilerPreference dx12Compiler = Dx12CompilerPreference::fxc;
  bool lowPowerGpu = false;
  bool passthroughMode = false;
  bool handTracking = false;
  bool basicMode = false;
  std::optional<QString> webEnginePath;
  std::optional<std::pair<ArServerType, ArServerArgs>> server;
};

/// Every option and value as its own word, in the renderer's fixed order.
QStringList renderer_command(const RendererCommandInputs& inputs);

/// The words between square brackets, separated by a comma and a blank, as the log shows them.
QString words_text(const QStringList& words);

}  // namespace app::services
