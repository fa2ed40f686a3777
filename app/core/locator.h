#pragma once
// The app's service locator: one instance per service type, registered once at start-up in the
// order services may rely on each other, and fetched by type. The services that callers need
// before start-up (the window, the texts, the log) are registered by their accessor on first use.
// Safe to use from any thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace app::core {

class Locator {
 public:
  Locator() = default;
  ~Locator() { clear(); }
  Locator(const Locator&) = delete;
  Locator& operator=(const Locator&) = delete;

  /// The process's locator.
  static Locator& instance();

  /// Registers `service` under `T`; the locator owns it. A second registration of one type is a
  /// programming fault and aborts.
  template <class T>
  T& add(std::unique_ptr<T> service, const QString& name) {
    T& ref = *service;
    put(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(service)), name);
    return ref;
  }

  /// The service registered under `T`; when there is none, the one `make()` returns (a unique or
  /// shared pointer) is registered first. Two threads asking at once get the same one.
  template <class T, class Make>
  T& get_or_add(const QString& name, Make make) {
    std::lock_guard lock(mutex_);
    if (T* found = find<T>()) return *found;
    std::shared_ptr<T> made = make();
    put(std::type_index(typeid(T)), made, name);
    return *made;
  }

  /// The service registered under `T`, or null.
  template <class T>
  T* find() const {
    return static_cast<T*>(lookup(std::type_index(typeid(T))).get());
  }

  /// A share in the service registered under `T`, or null: for a holder that must keep it past
  /// `clear()` (the module loggers' sink keeps the log).
  template <class T>
  std::shared_ptr<T> share() const {
    return std::static_pointer_cast<T>(lookup(std::type_index(typeid(T))));
  }

  /// The service registered under `T`; asking for one that is not there aborts.
  template <class T>
  T& get() const {
    T* service = find<T>();
    if (service == nullptr) missing(typeid(T).name());
    return *service;
  }

  /// The names given at registration, in registration order.
  QStringList order() const;

  /// Drops every service, the last registered first (tests, and the end of the process).
  void clear();

 private:
  void put(std::type_index type, std::shared_ptr<void> service, const QString& name);
  std::shared_ptr<void> lookup(std::type_index type) const;
  [[noreturn]] static void missing(const char* type);

  // Recursive: a service made by `get_or_add` may fetch others while it is made.
  mutable std::recursive_mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::type_index> added_;
  QStringList order_;
};

}  // namespace app::core
