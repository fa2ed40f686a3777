#pragma once
// The services of the neighbouring features that start-up registers, as thin as start-up needs
// them: their screens and their own work come with their features.

#include <QObject>

namespace app::services {

/// The browser-engine runtime of the renderer's web panels. This build ships no downloadable
/// runtime, so the engine counts as not supported and its state stays cleared.
class CefService : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  CefService& init() { return *this; }
  static bool isSupported() { return false; }
  bool isInstalled() const { return false; }
};

}  // namespace app::services
