#include "app/services/ar_server.h"

#include <gtest/gtest.h>

#include "app/services/gpu_backend.h"

namespace app::services {
namespace {

TEST(ArServer, each_mode_gives_its_subcommand_and_words) {
  struct Case {
    ArServerType type;
    ArServerArgs args;
    QStringList words;
  };
  const std::vector<Case> cases = {
      {ArServerType::udp,
       NetworkProtocolConfig{"10.0.0.2", 4343},
       {"udp", "--host", "10.0.0.2", "--port", "4343"}},
      {ArServerType::websocket,
       NetworkProtocolConfig::defaultConfig(9000),
       {"web-socket", "--host", "127.0.0.1", "--port", "9000"}},
      {ArServerType::mouse,
       MouseEventHandlerConfig{},
       {"mouse", "--sensitivity", "2000.0", "--invert", "false"}},
      {ArServerType::mouse,
       MouseEventHandlerConfig{0.25, true},
       {"mouse", "--sensitivity", "0.25", "--invert", "true"}},
      {ArServerType::osdControls, OsdControlsArgs{}, {"osd-controls"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QStringList{subcommand(c.type)} + getArgs(c.args), c.words)
        << to_text(c.type).toStdString();
  }
  EXPECT_EQ(to_text(ArServerType::osdControls), "ArServerType.osdControls");
}

TEST(GpuBackend, names_texts_and_the_probe_cache_form) {
  EXPECT_EQ(gpu_backend_from_storage(std::nullopt), GpuBackendPreference::auto_);
  EXPECT_EQ(gpu_backend_from_storage(QString("vulkan")), GpuBackendPreference::vulkan);
  EXPECT_EQ(gpu_backend_from_storage(QString("DX12")), GpuBackendPreference::auto_);
  EXPECT_EQ(to_text(GpuBackendPreference::auto_), "GpuBackendPreference.auto");
  EXPECT_EQ(to_text(Dx12CompilerPreference::dxc), "Dx12CompilerPreference.dxc");
  const SupportedGpuBackends backends{true, false};
  EXPECT_EQ(backends.toJson(), R"({"vulkan":true,"dx12":false})");
  EXPECT_EQ(backends.toString(), "SupportedGpuBackends(vulkan: true, dx12: false)");
  EXPECT_EQ(SupportedGpuBackends::fromJson(backends.toJson()), backends);
  EXPECT_EQ(SupportedGpuBackends::fromJson(R"({"vulkan":true})"), std::nullopt);
}

}  // namespace
}  // namespace app::services
