// Native streams buffer until someone listens and end at their first error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/native/native_stream.h"

namespace app::services::native {
namespace {

struct Seen {
  std::vector<int> items;
  std::vector<std::string> errors;
  int done = 0;

  void listen(const NativeStream<int>& stream) {
    stream.listen([this](const int& v) { items.push_back(v); },
                  [this](const NativeError& e) { errors.push_back(e.display()); },
                  [this] { ++done; });
  }
};

TEST(NativeStream, items_before_the_listener_wait_for_it_in_order) {
  NativeStream<int> stream;
  stream.push(1);
  stream.push(2);
  Seen seen;
  seen.listen(stream);
  stream.push(3);
  EXPECT_EQ(seen.items, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(seen.done, 0);
}

TEST(NativeStream, an_error_is_delivered_once_and_ends_the_stream) {
  for (bool listen_first : {true, false}) {
    NativeStream<int> stream;
    Seen seen;
    if (listen_first) seen.listen(stream);
    stream.push(1);
    stream.fail({NativeErrorKind::Call, "Error sending event"});
    stream.push(2);
    stream.fail({NativeErrorKind::Call, "again"});
    stream.end();
    if (!listen_first) seen.listen(stream);
    EXPECT_EQ(seen.items, (std::vector<int>{1})) << listen_first;
    EXPECT_EQ(seen.errors, (std::vector<std::string>{"NativeCallError(Error sending event)"}));
    EXPECT_EQ(seen.done, 1);
    EXPECT_TRUE(stream.ended());
  }
}

}  // namespace
}  // namespace app::services::native
