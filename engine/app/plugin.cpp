#include "engine/app/plugin.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/ecs/type_key.h"

namespace engine::app {

namespace {

std::string name_of(std::type_index type) { return ecs::detail::demangle(type.name()); }

}  // namespace

std::string Plugin::name() const { return ecs::detail::demangle(typeid(*this).name()); }

PluginGroup::PluginGroup(PluginGroup&&) noexcept = default;
PluginGroup& PluginGroup::operator=(PluginGroup&&) noexcept = default;
PluginGroup::~PluginGroup() = default;

PluginGroup& PluginGroup::add_group(PluginGroup other) & {
  for (auto& error : other.errors_) errors_.push_back(std::move(error));
  for (auto& entry : other.entries_) {
    const bool enabled = entry.enabled;
    const auto type = entry.type;
    insert_at(entries_.size(), type, std::move(entry.plugin));
    if (!enabled) set_enabled(type, false);
  }
  return *this;
}

std::vector<std::string> PluginGroup::names() const {
  std::vector<std::string> out;
  for (const auto& entry : entries_) {
    if (entry.enabled) out.push_back(entry.plugin->name());
  }
  return out;
}

std::size_t PluginGroup::find(std::type_index type) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].type == type) return i;
  }
  return npos;
}

void PluginGroup::insert_at(std::size_t at, std::type_index type, std::unique_ptr<Plugin> plugin) {
  if (find(type) != npos) {
    errors_.push_back({AppError::Kind::DuplicatePlugin,
                       fmt::format("{}: {} is already a member", name_, name_of(type))});
    return;
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at),
                  Entry{type, std::move(plugin), true});
}

void PluginGroup::insert_next_to(std::type_index target, std::size_t offset, std::type_index type,
                                 std::unique_ptr<Plugin> plugin) {
  const auto i = find(target);
  if (i == npos) {
    not_a_member(target, offset == 0 ? "add_before" : "add_after");
    return;
  }
  insert_at(i + offset, type, std::move(plugin));
}

void PluginGroup::replace(std::type_index type, std::unique_ptr<Plugin> plugin) {
  const auto i = find(type);
  if (i == npos) {
    not_a_member(type, "set");
    return;
  }
  entries_[i].plugin = std::move(plugin);
}

void PluginGroup::set_enabled(std::type_index type, bool on) {
  const auto i = find(type);
  if (i == npos) {
    not_a_member(type, on ? "enable" : "disable");
    return;
  }
  entries_[i].enabled = on;
}

void PluginGroup::not_a_member(std::type_index type, const char* edit) {
  errors_.push_back(
      {AppError::Kind::NotAGroupMember,
       fmt::format("{}: {} of {}, which is not a member", name_, edit, name_of(type))});
}

}  // namespace engine::app
