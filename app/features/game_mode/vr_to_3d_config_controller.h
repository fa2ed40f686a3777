#pragma once
// The VRto3D configuration editor's state: the file's values as field texts, switches and key
// names, the user settings, the display for SteamVR and the SteamVR endpoint; load, save,
// reset and the display choice.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/features/game_mode/vr_to_3d_config_rules.h"
#include "app/features/game_mode/vrto3d_json_manager.h"
#include "app/services/ar_server.h"
#include "app/services/native/native_core_api.h"

namespace app::features::game_mode {

struct ConfigEditorLinks {
  Vrto3dJsonManager* json = nullptr;
  std::function<void(const QString&)> presentError;
  std::function<void(const QString&)> presentSuccess;
  std::function<void(const QString&)> openFolder;
  /// Shows the monitor choice for the glasses and completes when it closes.
  std::function<QCoro::Task<void>(services::native::ArDevice)> chooseMonitor;
  /// The 1-based position of the glasses' display in the fresh monitor list, or none.
  std::function<QCoro::Task<std::optional<int>>(services::native::ArDevice)> displayIndex;
  /// The chosen display of the glasses as {friendly name, width, height}, or none.
  std::function<std::optional<std::tuple<QString, int, int>>(services::native::ArDevice)>
      chosenDisplay;
};

class VrTo3dConfigController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
  /// The game-mode screen, whose saveSteamVR(host, port) keeps a changed endpoint.
  Q_PROPERTY(QObject* gamingMode READ gamingMode WRITE setGamingMode NOTIFY changed)
  Q_PROPERTY(
      QVariantMap steamVrEndpoint READ steamVrEndpoint WRITE setSteamVrEndpoint NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool autoLaunch READ autoLaunch WRITE setAutoLaunch NOTIFY changed)
  Q_PROPERTY(QVariantMap numbers READ numbers NOTIFY changed)
  Q_PROPERTY(QVariantMap flags READ flags NOTIFY changed)
  Q_PROPERTY(QVariantMap names READ names NOTIFY changed)
  Q_PROPERTY(QVariantList userSettings READ userSettings NOTIFY changed)
  Q_PROPERTY(QString displayCardText READ displayCardText NOTIFY changed)
  /// [{name, label}] with "None" first (name "").
  Q_PROPERTY(QVariantList keyChoices READ keyChoices CONSTANT)
  Q_PROPERTY(QVariantList kindChoices READ kindChoices CONSTANT)

 public:
  explicit VrTo3dConfigController(QObject* parent = nullptr);
  explicit VrTo3dConfigController(ConfigEditorLinks links, QObject* parent = nullptr);

  QVariant device() const { return QVariant::fromValue(device_); }
  void setDevice(const QVariant& device);
  QObject* gamingMode() const { return gaming_mode_; }
  void setGamingMode(QObject* object) { gaming_mode_ = object; }
  QVariantMap steamVrEndpoint() const;
  void setSteamVrEndpoint(const QVariantMap& endpoint);
  bool loading() const { return loading_; }
  bool autoLaunch() const { return draft_.autoLaunch; }
  void setAutoLaunch(bool on);
  QVariantMap numbers() const;
  QVariantMap flags() const;
  QVariantMap names() const;
  QVariantList userSettings() const;
  QString displayCardText() const;
  static QVariantList keyChoices();
  static QVariantList kindChoices();
  const ConfigDraft& draft() const { return draft_; }

  Q_INVOKABLE void _loadConfig();
  /// Saves the fields; the endpoint form has saved (or refused) its part before.
  Q_INVOKABLE bool _saveConfig();
  /// The embedded endpoint form's save, given its texts: a valid endpoint is kept by the
  /// game-mode screen, then written as the port.
  Q_INVOKABLE void endpointSaved(const QString& host, const QString& port);
  /// Filters and keeps a number field's text; returns what the field shows.
  Q_INVOKABLE QString setNumber(const QString& key, const QString& text);
  Q_INVOKABLE void setFlag(const QString& key, bool on);
  /// "" is none.
  Q_INVOKABLE void setName(const QString& key, const QString& name);
  Q_INVOKABLE void _addUserSetting();
  Q_INVOKABLE void _removeUserSetting(int index);
  /// field: "loadKey", "storeKey" or "keyType"; "" is none.
  Q_INVOKABLE void setUserSettingName(int index, const QString& field, const QString& name);
  /// field: "depth" or "convergence"; returns what the field shows.
  Q_INVOKABLE QString setUserSettingText(int index, const QString& field, const QString& text);
  /// After the user confirmed: rewrites the defaults and loads them.
  Q_INVOKABLE void _resetToDefaults();
  Q_INVOKABLE void _openJsonFile();
  Q_INVOKABLE void selectDisplay() { _selectDisplayForSteamVR(); }
  QCoro::Task<void> _selectDisplayForSteamVR();

 Q_SIGNALS:
  void changed();

 private:
  ConfigEditorLinks links_;
  services::native::ArDevice device_;
  QPointer<QObject> gaming_mode_;
  services::NetworkProtocolConfig endpoint_;
  bool loading_ = true;
  ConfigDraft draft_;
};

}  // namespace app::features::game_mode
