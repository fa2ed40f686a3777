#include "app/services/gpu_probe.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <QCoro/QCoroProcess>

#include "app/services/log.h"

namespace app::services {
namespace {

// A count as the probe writes it; anything else counts as zero.
std::int64_t count(const nlohmann::json& probe, const char* member) {
  const auto it = probe.find(member);
  if (it == probe.end() || !it->is_number_integer()) return 0;
  return it->is_number_unsigned() ? (it->get<std::uint64_t>() > 0 ? 1 : 0)
                                  : it->get<std::int64_t>();
}

}  // namespace

QCoro::Task<std::optional<GpuProbeOutput>> check_gpu_backend(QString program,
                                                             std::map<QString, QString> environment,
                                                             std::chrono::milliseconds limit) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) env.insert(name, value);
  process.setProcessEnvironment(env);
  process.setStandardInputFile(QProcess::nullDevice());
  const QStringList arguments{QString::fromLatin1("--check-gpu")};
  auto started = co_await qCoro(process).start(program, arguments);
  if (!started) {
    log()->error("Failed to check gpu backend: {}", process.errorString().toStdString());
    co_return std::nullopt;
  }
  const bool finished = co_await qCoro(process).waitForFinished(limit);
  if (!finished) {
    process.kill();
    process.waitForFinished(1000);
    log()->error("Failed to check gpu backend: timed out");
    co_return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    co_return std::nullopt;
  const QString errors = QString::fromUtf8(process.readAllStandardError());
  if (!errors.isEmpty()) {
    log()->error("Failed to check gpu backend: {}", errors.toStdString());
    co_return std::nullopt;
  }
  const QByteArray output = process.readAllStandardOutput();
  if (output.isEmpty()) {
    log()->error("Failed to check gpu backend: stdout is empty");
    co_return std::nullopt;
  }
  nlohmann::json json = nlohmann::json::parse(output.toStdString(), nullptr, false);
  if (!json.is_object()) {
    log()->error("Failed to check gpu backend: the output is not a JSON object");
    co_return std::nullopt;
  }
  co_return GpuProbeOutput{std::move(json)};
}

std::optional<SupportedGpuBackends> supported_from_probe(const nlohmann::json& probe) {
  const std::int64_t vulkan = count(probe, "vulkan_adapters");
  const std::int64_t dx12 = count(probe, "dx12_adapters");
  if (vulkan == 0 && dx12 == 0) return std::nullopt;
  return SupportedGpuBackends{vulkan > 0, dx12 > 0};
}

bool resolve_use_vulkan(GpuBackendPreference preference,
                        const std::optional<SupportedGpuBackends>& supported) {
  switch (preference) {
    case GpuBackendPreference::vulkan:
      return true;
    case GpuBackendPreference::dx12:
      return false;
    case GpuBackendPreference::auto_:
      break;
  }
  return supported && !supported->dx12 && supported->vulkan;
}

}  // namespace app::services
