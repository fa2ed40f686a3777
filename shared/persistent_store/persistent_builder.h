#pragma once
// Chained settings for making a `Persistent`.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "shared/persistent_store/persistent.h"

namespace persistent_store {

template <class T>
class PersistentBuilder {
 public:
  PersistentBuilder& name(std::string value) { return set(name_, std::move(value)); }
  PersistentBuilder& format(StorageFormat value) { return set(format_, value); }
  PersistentBuilder& path(std::filesystem::path value) { return set(path_, std::move(value)); }
  PersistentBuilder& loaded(bool value) { return set(loaded_, value); }
  PersistentBuilder& default_value(T value) { return set(default_, std::move(value)); }
  PersistentBuilder& revertible(bool value) { return set(revertible_, value); }
  PersistentBuilder& revert_to_default_on_deserialization_errors(bool value) {
    return set(revert_on_errors_, value);
  }

  tl::expected<Persistent<T>, StoreError> build() {
    if (!name_) fatal("persistent resource name is not set");
    if (!format_) fatal("persistent resource format is not set");
    if (!path_) fatal("persistent resource path is not set");
    if (!default_) fatal("persistent resource default is not set");
    // The path keeps its name even when it is a link: it is read through, and the first save
    // puts a file of our own in the link's place, so what it leads to is never rewritten.
    Storage storage{*path_};
    return Persistent<T>::create(*name_, *format_, std::move(storage), loaded_, *default_,
                                 revertible_, revert_on_errors_);
  }

 private:
  template <class V, class W>
  PersistentBuilder& set(V& slot, W&& value) {
    slot = std::forward<W>(value);
    return *this;
  }

  std::optional<std::string> name_;
  std::optional<StorageFormat> format_;
  std::optional<std::filesystem::path> path_;
  bool loaded_ = true;
  std::optional<T> default_;
  bool revertible_ = false;
  bool revert_on_errors_ = false;
};

}  // namespace persistent_store
