#include "app/services/hotkey_binding.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/core/qt_keys.h"
#include "platform/keyboard_keys.h"

namespace app::services {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::pair<HotkeyModifier, std::string_view>, 6> kModifierNames{{
    {HotkeyModifier::alt, "alt"},
    {HotkeyModifier::capsLock, "capsLock"},
    {HotkeyModifier::control, "control"},
    {HotkeyModifier::fn, "fn"},
    {HotkeyModifier::meta, "meta"},
    {HotkeyModifier::shift, "shift"},
}};

constexpr std::array<std::string_view, 6> kModifierDisplay{"Alt", "Caps Lock", "Control",
                                                           "Fn",  "Meta",      "Shift"};

std::optional<HotkeyModifier> modifier_from_name(std::string_view name) {
  for (const auto& [modifier, text] : kModifierNames) {
    if (text == name) return modifier;
  }
  return std::nullopt;
}

std::string_view modifier_name(HotkeyModifier modifier) {
  return kModifierNames[static_cast<std::size_t>(modifier)].second;
}

tl::unexpected<HotkeyReadError> invalid_key() {
  return tl::unexpected(
      HotkeyReadError{HotkeyReadError::Kind::InvalidKeyboardKey, "Invalid keyboard key"});
}

tl::unexpected<HotkeyReadError> invalid(const QString& text) {
  return tl::unexpected(HotkeyReadError{HotkeyReadError::Kind::InvalidJson, text});
}

// The key of the older form: a key name of the key table, as a physical key.
std::optional<std::uint32_t> usage_of_key_name(const std::string& name) {
  const auto key = platform::physical_key_from_name(name);
  if (!key || key->usage == 0) return std::nullopt;
  return key->usage;
}

// "key": {"keyId"} wins when it names a known logical key, else {"usageCode"} when it names a
// known physical key.
std::optional<std::uint32_t> usage_of_key_object(const Json& key) {
  if (!key.is_object()) return std::nullopt;
  if (const auto id = key.find("keyId"); id != key.end() && id->is_number_integer()) {
    if (auto usage = usageOfLogicalKey(id->get<std::int64_t>())) return usage;
  }
  if (const auto code = key.find("usageCode"); code != key.end() && code->is_number_integer()) {
    const auto value = code->get<std::int64_t>();
    if (value >= 0 && value <= 0xffffffffLL) {
      if (const auto k = platform::physical_key_from_usage(static_cast<std::uint32_t>(value))) {
        return k->usage;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

QString hotKeyActionName(HotKeyAction action) {
  static constexpr std::array<const char*, 6> names{"backToRiRidid", "bringOrvelXrToMousePosition",
                                                    "manageApps",    "moveAllAppsToFocusedDisplay",
                                                    "recenter",      "togglePause3Dof"};
  return QString::fromLatin1(names[static_cast<std::size_t>(action)]);
}

QString hotKeyActionText(HotKeyAction action) {
  return QStringLiteral("HotKeyAction.") + hotKeyActionName(action);
}

QString hotKeyStoreKey(HotKeyAction action) {
  return QStringLiteral("hotkey_") + hotKeyActionName(action);
}

KeyBinding KeyBinding::make(std::uint32_t usage, std::vector<HotkeyModifier> modifiers) {
  return {QUuid::createUuid().toString(QUuid::WithoutBraces), usage, std::move(modifiers),
          HotkeyScope::system};
}

QString KeyBinding::displayText() const {
  QStringList parts;
  if (modifiers) {
    for (const auto m : *modifiers) {
      parts << QString::fromLatin1(kModifierDisplay[static_cast<std::size_t>(m)].data());
    }
  }
  parts << keyLabel();
  return parts.join(QStringLiteral(" + "));
}

QString KeyBinding::keyLabel() const {
  const auto physical = platform::physical_key_from_usage(usage);
  if (!physical) return QStringLiteral("0x%1").arg(usage, 8, 16, QLatin1Char('0'));
  std::string_view name = physical->name;
  for (const std::string_view prefix : {"Key", "Digit"}) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
      name.remove_prefix(prefix.size());
    }
  }
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

bool KeyBinding::sameCombination(const KeyBinding& other) const {
  const auto as_set = [](const std::optional<std::vector<HotkeyModifier>>& list) {
    return list ? std::set<HotkeyModifier>(list->begin(), list->end()) : std::set<HotkeyModifier>{};
  };
  return usage == other.usage && as_set(modifiers) == as_set(other.modifiers);
}

platform::HotkeyCombination KeyBinding::combination() const {
  // The facility's modifier bits are in the order of the modifier names.
  static_assert(platform::hotkey_modifier::kAlt == 1 << static_cast<int>(HotkeyModifier::alt));
  static_assert(platform::hotkey_modifier::kShift == 1 << static_cast<int>(HotkeyModifier::shift));
  platform::HotkeyCombination c{usage, 0};
  if (!modifiers) return c;
  for (const auto m : *modifiers)
    c.modifiers |= static_cast<std::uint8_t>(1u << static_cast<int>(m));
  return c;
}

std::optional<std::uint32_t> usageOfLogicalKey(std::int64_t key_id) {
  if (key_id < 0 || key_id > std::numeric_limits<int>::max()) return std::nullopt;
  const auto name = core::qt_key_name({static_cast<int>(key_id)});
  if (!name) return std::nullopt;
  const auto key = platform::physical_key_from_name(*name);
  if (!key || key->usage == 0) return std::nullopt;
  return key->usage;
}

tl::expected<KeyBinding, HotkeyReadError> readKeyBinding(std::string_view text) {
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return invalid("not a JSON object");

  KeyBinding binding;
  const auto identifier = json.find("identifier");
  if (identifier == json.end() || !identifier->is_string()) return invalid("no identifier");
  binding.identifier = QString::fromStdString(identifier->get<std::string>());

  std::optional<std::uint32_t> usage;
  const auto key_code = json.find("keyCode");
  const bool older_form = key_code != json.end() && key_code->is_string();
  if (older_form) {
    usage = usage_of_key_name(key_code->get<std::string>());
  } else if (const auto key = json.find("key"); key != json.end()) {
    usage = usage_of_key_object(*key);
  }
  if (!usage) return invalid_key();
  binding.usage = *usage;

  const auto modifiers = json.find("modifiers");
  if (modifiers != json.end() && modifiers->is_array()) {
    binding.modifiers.emplace();
    for (const auto& m : *modifiers) {
      const auto modifier = m.is_string() ? modifier_from_name(m.get<std::string>()) : std::nullopt;
      if (!modifier) return invalid("unknown modifier " + QString::fromStdString(m.dump()));
      binding.modifiers->push_back(*modifier);
    }
  } else if (modifiers != json.end() && !modifiers->is_null()) {
    return invalid("modifiers are not a list");
  } else if (older_form) {
    binding.modifiers.emplace();  // the older form had no null list
  }

  const auto scope = json.find("scope");
  if (scope != json.end()) {
    if (*scope == "inapp") {
      binding.scope = HotkeyScope::inapp;
    } else if (*scope != "system") {
      return invalid("unknown scope " + QString::fromStdString(scope->dump()));
    }
  }
  return binding;
}

StoredHotkey toStoredHotkey(const KeyBinding& binding) {
  StoredHotkey stored;
  stored.identifier = binding.identifier;
  stored.usageCode = binding.usage;
  if (binding.modifiers) {
    stored.modifiers.emplace();
    for (const auto m : *binding.modifiers) {
      const auto name = modifier_name(m);
      stored.modifiers->push_back(
          QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
  }
  stored.scope =
      binding.scope == HotkeyScope::system ? QStringLiteral("system") : QStringLiteral("inapp");
  return stored;
}

}  // namespace app::services
