#include "app/services/renderer_command.h"

namespace app::services {

QStringList renderer_command(const RendererCommandInputs& in) {
  QStringList words;
  if (in.startRecordJson) words << QStringLiteral("--json") << *in.startRecordJson;
  words << QStringLiteral("--connect-ui");
  words << QStringLiteral("--riridid-assets") << in.assetsPath;
  if (in.deviceTypeJson) words << QStringLiteral("--ar-device-type") << *in.deviceTypeJson;
  if (in.imuFilterJson) words << QStringLiteral("--imu-filter") << *in.imuFilterJson;
  words << QStringLiteral("--glasses-config") << in.glassesConfigJson;
  words << QStringLiteral("--use-vulkan")
        << (in.useVulkan ? QStringLiteral("true") : QStringLiteral("false"));
  words << QStringLiteral("--dxcompiler") << storage_name(in.dx12Compiler);
  words << QStringLiteral("--gpu-preference")
        << (in.lowPowerGpu ? QStringLiteral("low") : QStringLiteral("high"));
  if (in.passthroughMode) words << QStringLiteral("--passthrough-mode");
  if (in.handTracking) words << QStringLiteral("--hand-tracking");
  if (in.basicMode) words << QStringLiteral("--basic-mode");
  if (in.webEnginePath && !in.webEnginePath->isEmpty()) {
    words << QStringLiteral("--web-engine-path") << *in.webEnginePath;
  }
  if (in.server) words << subcommand(in.server->first) << getArgs(in.server->second);
  return words;
}

QString words_text(const QStringList& words) {
  return QStringLiteral("[") + words.join(QStringLiteral(", ")) + QStringLiteral("]");
}

}  // namespace app::services
