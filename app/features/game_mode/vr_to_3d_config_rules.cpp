#include "app/features/game_mode/vr_to_3d_config_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/features/game_mode/virtual_key_mappings.h"
#include "shared/common_kox/json/writer.h"

namespace app::features::game_mode {

bool isWholeNumberField(std::string_view key) {
  return key == "render_width" || key == "render_height" || key == "display_index";
}

QString filterWholeNumber(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
  }
  return out;
}

QString filterDecimal(const QString& text) {
  qsizetype end = 0;
  bool point = false;
  for (; end < text.size(); ++end) {
    const QChar c = text[end];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
    if (c == QLatin1Char('.') && !point) {
      point = true;
      continue;
    }
    break;
  }
  return text.left(end);
}

QString numberText(std::optional<double> value) {
  if (!value) return {};
  std::string out;
  common_kox::json::append_float(out, *value);
  return QString::fromStdString(out);
}

QString numberText(const OrderedJson& value) {
  if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
  if (value.is_number()) return numberText(std::optional(value.get<double>()));
  return {};
}

std::optional<double> parseReal(const QString& text) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

namespace {

std::optional<std::int64_t> parse_integer(const QString& text) {
  bool ok = false;
  const auto value = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

GameModeResult<double> required_real(const QString& text) {
  if (auto value = parseReal(text)) return *value;
  return fail(GameModeError::Kind::Format, QStringLiteral("not a number: \"%1\"").arg(text));
}

}  // namespace

ConfigDraft ConfigDraft::fromConfig(const VrTo3dConfig& config) {
  ConfigDraft draft;
  for (const auto key : kNumberFields) {
    const auto it = config.values.find(std::string(key));
    draft.numbers[std::string(key)] = it == config.values.end() ? QString() : numberText(*it);
  }
  for (const auto key : kFlagFields)
    draft.flags[std::string(key)] = config.flag(key).value_or(false);
  for (const auto key : kNameFields) draft.names[std::string(key)] = config.text(key);
  draft.openTrackPort = config.integer("open_track_port").value_or(4242);
  draft.autoLaunch = config.text("launch_script") ==
                     QString::fromUtf8(kAutoLaunchScript.data(), kAutoLaunchScript.size());
  for (const auto& s : config.user_settings) {
    draft.userSettings.push_back({s.user_load_key, s.user_store_key, s.user_key_type, s.user_depth,
                                  s.user_convergence, numberText(s.user_depth),
                                  numberText(s.user_convergence)});
  }
  return draft;
}

GameModeResult<VrTo3dConfig> configFromDraft(const ConfigDraft& draft) {
  VrTo3dConfig config;
  for (const auto key : kNumberFields) {
    const auto it = draft.numbers.find(key);
    const QString text = it == draft.numbers.end() ? QString() : it->second;
    if (isWholeNumberField(key)) {
      if (auto value = parse_integer(text)) {
        config.set(key, *value);
      } else {
        config.clear(key);
      }
      continue;
    }
    auto value = required_real(text);
    if (!value) return tl::unexpected(value.error());
    config.set(key, *value);
  }
  for (const auto key : kFlagFields) {
    const auto it = draft.flags.find(key);
    config.set(key, it != draft.flags.end() && it->second);
  }
  for (const auto key : kNameFields) {
    const auto it = draft.names.find(key);
    if (it != draft.names.end() && it->second) {
      config.set(key, it->second->toStdString());
    } else {
      config.clear(key);
    }
  }
  config.set("open_track_port", draft.openTrackPort);
  if (draft.autoLaunch) {
    config.set("launch_script", std::string(kAutoLaunchScript));
  } else {
    config.clear("launch_script");
  }
  config.clear("framepack_offset");
  for (const auto& entry : draft.userSettings) {
    VrTo3dUserSetting setting{entry.loadKey, entry.storeKey, entry.keyType, entry.depth,
                              entry.convergence};
    if (!setting.user_depth) {
      auto depth = required_real(entry.depthText);
      if (!depth) return tl::unexpected(depth.error());
      setting.user_depth = *depth;
    }
    if (!setting.user_convergence) {
      auto convergence = required_real(entry.convergenceText);
      if (!convergence) return tl::unexpected(convergence.error());
      setting.user_convergence = *convergence;
    }
    config.user_settings.push_back(setting);
  }
  return config;
}

QString capitalized(const QString& name) {
  if (name.isEmpty()) return name;
  return name.left(1).toUpper() + name.mid(1);
}

QString userSettingSubtitle(const UserSettingDraft& entry, const QString& loadLabel,
                            const QString& storeLabel, const QString& typeLabel,
                            const QString& none, const NameLabel& keyLabel,
                            const NameLabel& kindLabel) {
  const NameLabel key = keyLabel ? keyLabel : &KeyMappings::getDisplayName;
  const NameLabel kind = kindLabel ? kindLabel : &capitalized;
  QStringList parts;
  if (entry.loadKey) parts << loadLabel + QLatin1Char(' ') + key(*entry.loadKey);
  if (entry.storeKey) parts << storeLabel + QLatin1Char(' ') + key(*entry.storeKey);
  if (entry.keyType) parts << typeLabel + QLatin1Char(' ') + kind(*entry.keyType);
  if (parts.isEmpty()) return none;
  return parts.join(QStringLiteral(" \u2022 "));
}

QString displayCardText(const QString& friendlyName, int width, int height,
                        const QString& indexText) {
  return QStringLiteral("%1 (%2x%3) (Index:%4)")
      .arg(friendlyName)
      .arg(width)
      .arg(height)
      .arg(indexText);
}

}  // namespace app::features::game_mode
