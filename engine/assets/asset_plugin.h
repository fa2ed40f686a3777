#pragma once
// AssetPlugin: the settings of asset loading from files. Loading itself (the asset server) comes
// with the render layer; until then the plugin only holds its settings, so an app can already
// set or disable it in DefaultPlugins.

#include <string>

#include "engine/app/app.h"

namespace engine::assets {

/// Whether assets may be loaded from paths outside the asset folder.
enum class UnapprovedPathMode { Allow, Deny, Forbid };

/// Settings of file-based asset loading, kept as a resource for the loaders.
struct AssetSettings {
  std::string file_path = "assets";
  UnapprovedPathMode unapproved_path_mode = UnapprovedPathMode::Forbid;
};

/// Inserts AssetSettings.
class AssetPlugin : public app::Plugin {
 public:
  AssetPlugin() = default;
  explicit AssetPlugin(AssetSettings s) : settings(std::move(s)) {}
  void build(app::App& app) override { app.insert_resource(settings); }

  AssetSettings settings;
};

}  // namespace engine::assets
