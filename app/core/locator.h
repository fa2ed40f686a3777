#pragma once
// The app's service locator: one instance per service type, registered once at start-up in the
// order services may rely on each other, and fetched by type.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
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

  /// The service registered under `T`, or null.
  template <class T>
  T* find() const {
    return static_cast<T*>(lookup(std::type_index(typeid(T))));
  }

  /// The service registered under `T`; asking for one that is not there aborts.
  template <class T>
  T& get() const {
    T* service = find<T>();
    if (service == nullptr) missing(typeid(T).name());
    return *service;
  }

  /// The names given at registration, in registration order.
  QStringList order() const { return order_; }

  /// Drops every service, the last registered first (tests, and the end of the process).
  void clear();

 private:
  void put(std::type_index type, std::shared_ptr<void> service, const QString& name);
  void* lookup(std::type_index type) const;
  [[noreturn]] static void missing(const char* type);

  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::type_index> added_;
  QStringList order_;
};

}  // namespace app::core
