#include "app/core/licenses.h"

#include <QFile>

#include <algorithm>

#include "app/core/locator.h"

namespace app::core {

const std::vector<LicenseNotice>& license_notices() {
  static const std::vector<LicenseNotice> notices = {
      {"Qt", "assets/licenses/qt_license"},
      {"QCoro", "assets/licenses/qcoro_license"},
      {"Boost", "assets/licenses/boost_license"},
      {"spdlog", "assets/licenses/spdlog_license"},
      {"fmt", "assets/licenses/fmt_license"},
      {"nlohmann-json", "assets/licenses/nlohmann_json_license"},
      {"GLM", "assets/licenses/glm_license"},
      {"stb", "assets/licenses/stb_license"},
      {"Dear ImGui", "assets/licenses/imgui_license"},
      {"GLFW", "assets/licenses/glfw_license"},
      {"tl-expected", "assets/licenses/expected_license"},
      {"CLI11", "assets/licenses/cli11_license"},
      {"IWER (Immersive Web Emulation Runtime)", "assets/licenses/iwer_license"},
  };
  return notices;
}

const std::vector<LicenseNotice>& glasses_license_notices() {
  static const std::vector<LicenseNotice> notices = {
      {"hidapi", "assets/licenses/hidapi_license"},
      {"libusb", "assets/licenses/libusb_license"},
      {"libv4l", "assets/licenses/libv4l_license"},
      {"oneDNN", "assets/licenses/onednn_license"},
      {"pthreadpool", "assets/licenses/pthreadpool_license"},
      {"MediaPipe Hands models", "assets/licenses/mediapipe_hands_license"},
  };
  return notices;
}

LicenseRegistry& LicenseRegistry::shared() {
  return Locator::instance().get_or_add<LicenseRegistry>(
      QStringLiteral("LicenseRegistry"), [] { return std::make_unique<LicenseRegistry>(); });
}

void LicenseRegistry::add_collector(Collector collector) {
  collectors_.push_back(std::move(collector));
}

bool LicenseRegistry::add_collector_once(const void* key, Collector collector) {
  if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return false;
  keys_.push_back(key);
  add_collector(std::move(collector));
  return true;
}

std::vector<LicenseEntry> LicenseRegistry::entries() const {
  std::vector<LicenseEntry> all;
  for (const auto& collector : collectors_) {
    auto entries = collector();
    all.insert(all.end(), std::make_move_iterator(entries.begin()),
               std::make_move_iterator(entries.end()));
  }
  return all;
}

LicenseEntry load_license_entry(const LicenseNotice& notice) {
  QFile file(QStringLiteral(":/OrvelXr/") + notice.asset);
  QString text;
  if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
  return {{notice.package}, text.split(QLatin1Char('\n'))};
}

namespace {

// The texts are read only when the licence page asks, not at start-up.
void add_collector_once(const std::vector<LicenseNotice>& notices) {
  (void)LicenseRegistry::shared().add_collector_once(&notices, [&notices] {
    std::vector<LicenseEntry> entries;
    for (const auto& notice : notices) entries.push_back(load_license_entry(notice));
    return entries;
  });
}

}  // namespace

void addLicenses() { add_collector_once(license_notices()); }

void addGlassesLicenses() { add_collector_once(glasses_license_notices()); }

}  // namespace app::core
