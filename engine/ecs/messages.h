#pragma once
// Messages<T>: typed, double-buffered messages. Each reader keeps its own cursor, so it sees every
// message once; a message stays readable for two updates of its buffer, then it is dropped.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace engine::ecs {

/// Where one reader of Messages<T> stands: the id of the next message it has not seen.
template <class T>
struct MessageCursor {
  std::uint64_t next = 0;
};

template <class T>
class MessageRange;

/// The messages of type T written in this update and the previous one.
template <class T>
class Messages {
 public:
  void write(T message) {
    current_.items.push_back(std::move(message));
    ++next_id_;
  }

  /// Drops the older buffer; what was written since the last update becomes the older one.
  void update() {
    std::swap(previous_, current_);
    current_.items.clear();
    current_.first_id = next_id_;
  }

  /// Every stored message not yet seen through this cursor; moves the cursor past them. A reader
  /// that fell more than two updates behind silently skips what was dropped.
  MessageRange<T> read(MessageCursor<T>& cursor) const;

  std::size_t size() const { return previous_.items.size() + current_.items.size(); }
  bool empty() const { return size() == 0; }
  void clear() {
    previous_.items.clear();
    current_.items.clear();
    previous_.first_id = current_.first_id = next_id_;
  }

 private:
  friend class MessageRange<T>;
  struct Buffer {
    std::deque<T> items;  // appending keeps references to earlier messages valid
    std::uint64_t first_id = 0;
  };

  const T& by_id(std::uint64_t id) const {
    return id < current_.first_id ? previous_.items[id - previous_.first_id]
                                  : current_.items[id - current_.first_id];
  }

  Buffer previous_;
  Buffer current_;
  std::uint64_t next_id_ = 0;
};

/// The messages one read returned. Messages written while it is iterated are not seen by it (the
/// next read sees them) and leave the messages it handed out in place.
template <class T>
class MessageRange {
 public:
  MessageRange() = default;
  MessageRange(const Messages<T>* messages, std::uint64_t begin, std::uint64_t end)
      : messages_(messages), begin_(begin), end_(end) {}

  class iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Messages<T>* m, std::uint64_t id) : messages_(m), id_(id) {}
    const T& operator*() const { return messages_->by_id(id_); }
    const T* operator->() const { return &messages_->by_id(id_); }
    iterator& operator++() {
      ++id_;
      return *this;
    }
    iterator operator++(int) {
      auto old = *this;
      ++id_;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.id_ == b.id_; }

   private:
    const Messages<T>* messages_ = nullptr;
    std::uint64_t id_ = 0;
  };

  iterator begin() const { return iterator(messages_, begin_); }
  iterator end() const { return iterator(messages_, end_); }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  bool empty() const { return begin_ == end_; }

 private:
  const Messages<T>* messages_ = nullptr;
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
};

template <class T>
MessageRange<T> Messages<T>::read(MessageCursor<T>& cursor) const {
  const auto begin = std::max(cursor.next, previous_.first_id);
  cursor.next = next_id_;
  return MessageRange<T>(this, begin, next_id_);
}

}  // namespace engine::ecs
