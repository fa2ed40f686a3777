#pragma once
// Plugins and plugin groups. A plugin registers its systems, observers, messages and resources in
// `build` when it is added, and may finish its set-up in `finish` once every plugin is built. A
// group is an ordered list of plugins whose members can be replaced, disabled, or have others
// inserted before or after them before the group is added:
//   app.add_plugins(DefaultPlugins{}.set(WindowPlugin{...}).disable<RenderPlugin>());

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine::app {

class App;

/// A failed app set-up step with its display text.
struct AppError {
  enum class Kind { DuplicatePlugin, NotAGroupMember };
  Kind kind;
  std::string text;
};

/// One feature of an app.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual void build(App& app) = 0;
  /// Runs after every plugin of the app is built, before the first update.
  virtual void finish(App&) {}
  /// The type name, unless a plugin says otherwise.
  virtual std::string name() const;
  /// A unique plugin is refused when its type was added before.
  virtual bool is_unique() const { return true; }
};

/// An ordered, editable list of plugins, added to an app as a whole.
class PluginGroup {
 public:
  explicit PluginGroup(std::string name = "PluginGroup") : name_(std::move(name)) {}
  PluginGroup(PluginGroup&&) noexcept;
  PluginGroup& operator=(PluginGroup&&) noexcept;
  ~PluginGroup();

  /// Appends a member; refused (reported when the group is added) when its type is a member.
  template <class P>
  PluginGroup& add(P plugin) & {
    insert_at(entries_.size(), typeid(P), std::make_unique<P>(std::move(plugin)));
    return *this;
  }
  /// Replaces the member of type P, keeping its place and its enabled state.
  template <class P>
  PluginGroup& set(P plugin) & {
    replace(typeid(P), std::make_unique<P>(std::move(plugin)));
    return *this;
  }
  /// A disabled member keeps its place (others can still go before or after it) but is not added.
  template <class P>
  PluginGroup& disable() & {
    set_enabled(typeid(P), false);
    return *this;
  }
  template <class P>
  PluginGroup& enable() & {
    set_enabled(typeid(P), true);
    return *this;
  }
  template <class Target, class P>
  PluginGroup& add_before(P plugin) & {
    insert_next_to(typeid(Target), 0, typeid(P), std::make_unique<P>(std::move(plugin)));
    return *this;
  }
  template <class Target, class P>
  PluginGroup& add_after(P plugin) & {
    insert_next_to(typeid(Target), 1, typeid(P), std::make_unique<P>(std::move(plugin)));
    return *this;
  }
  /// Appends every member of another group, disabled ones included.
  PluginGroup& add_group(PluginGroup other) &;

  // The same edits on a temporary group, for chains like DefaultPlugins{}.set(...).disable<...>().
  template <class P>
  PluginGroup&& add(P plugin) && {
    return std::move(add(std::move(plugin)));
  }
  template <class P>
  PluginGroup&& set(P plugin) && {
    return std::move(set(std::move(plugin)));
  }
  template <class P>
  PluginGroup&& disable() && {
    return std::move(disable<P>());
  }
  template <class P>
  PluginGroup&& enable() && {
    return std::move(enable<P>());
  }
  template <class Target, class P>
  PluginGroup&& add_before(P plugin) && {
    return std::move(add_before<Target>(std::move(plugin)));
  }
  template <class Target, class P>
  PluginGroup&& add_after(P plugin) && {
    return std::move(add_after<Target>(std::move(plugin)));
  }
  PluginGroup&& add_group(PluginGroup other) && { return std::move(add_group(std::move(other))); }

  template <class P>
  bool contains() const {
    return find(typeid(P)) != npos;
  }
  template <class P>
  bool is_enabled() const {
    const auto i = find(typeid(P));
    return i != npos && entries_[i].enabled;
  }
  const std::string& name() const { return name_; }
  /// Names of the enabled members in the order they will be added.
  std::vector<std::string> names() const;
  /// Edits that named a type that is not a member, or added one twice.
  const std::vector<AppError>& errors() const { return errors_; }

 private:
  friend class App;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  struct Entry {
    std::type_index type;
    std::unique_ptr<Plugin> plugin;
    bool enabled = true;
  };

  std::size_t find(std::type_index type) const;
  void insert_at(std::size_t at, std::type_index type, std::unique_ptr<Plugin> plugin);
  void insert_next_to(std::type_index target, std::size_t offset, std::type_index type,
                      std::unique_ptr<Plugin> plugin);
  void replace(std::type_index type, std::unique_ptr<Plugin> plugin);
  void set_enabled(std::type_index type, bool on);
  void not_a_member(std::type_index type, const char* edit);

  std::string name_;
  std::vector<Entry> entries_;
  std::vector<AppError> errors_;
};

template <class T>
inline constexpr bool is_plugin_v = std::is_base_of_v<Plugin, std::decay_t<T>>;
template <class T>
inline constexpr bool is_plugin_group_v = std::is_base_of_v<PluginGroup, std::decay_t<T>>;

}  // namespace engine::app
