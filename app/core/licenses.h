#pragma once
// The open-source notices of what the program ships, as the licence page lists them: each entry
// one package name and the text of a notice file of the application's resources.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace app::core {

/// One package and the resource that holds its notice; several packages may share one notice.
struct LicenseNotice {
  QString package;
  QString asset;  // relative to the module's resources, "assets/licenses/…"
};

/// What the licence page shows for one notice: its packages and its text, one paragraph a line.
struct LicenseEntry {
  QStringList packages;
  QStringList paragraphs;
};

/// The notices, in the order the licence page lists them.
const std::vector<LicenseNotice>& license_notices();
/// The notices of what the build links and ships to drive the glasses: their USB and HID
/// transport, their cameras and the hand tracking on them.
const std::vector<LicenseNotice>& glasses_license_notices();

/// The process's licence registry: collectors are asked only when the licence page reads it.
class LicenseRegistry {
 public:
  using Collector = std::function<std::vector<LicenseEntry>()>;
  static LicenseRegistry& shared();

  void add_collector(Collector collector);
  /// Adds `collector` unless one was added under `key` before; true when it was added.
  bool add_collector_once(const void* key, Collector collector);
  /// Every collector's entries, in the order they were added.
  std::vector<LicenseEntry> entries() const;
  std::size_t collectors() const { return collectors_.size(); }

 private:
  std::vector<Collector> collectors_;
  std::vector<const void*> keys_;
};

/// Adds the notices' collector to the registry; a later call adds nothing.
void addLicenses();
/// The same for the glasses' notices.
void addGlassesLicenses();

/// The entry of one notice, its text read from the resources now ("" when it is missing).
LicenseEntry load_license_entry(const LicenseNotice& notice);

}  // namespace app::core
