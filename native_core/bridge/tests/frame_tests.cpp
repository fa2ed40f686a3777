// The call frame over a table of test functions: replies, decode failures, handles and their
// counts, object locks on the pool and the runtime, and stream sinks.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "native_core/bridge/dispatch.h"
#include "native_core/bridge/executor.h"
#include "native_core/bridge/post.h"
#include "native_core/bridge/tests/inbox.h"

namespace native_core::bridge {

/// A test service: records what its calls did.
struct Probe {
  struct Trace {
    std::atomic<int> running{0};
    std::atomic<int> most_running{0};
    std::atomic<bool> destroyed{false};
    std::mutex mutex;
    std::vector<std::string> order;
    void enter(const std::string& who) {
      const int now = ++running;
      int most = most_running.load();
      while (now > most && !most_running.compare_exchange_weak(most, now)) {
      }
      std::lock_guard lock(mutex);
      order.push_back(who);
    }
    void leave() { --running; }
  };
  std::shared_ptr<Trace> trace = std::make_shared<Trace>();
  Sink<std::uint32_t> kept;
  Probe() = default;
  Probe(Probe&&) = default;
  ~Probe() {
    if (trace) trace->destroyed = true;
  }
};

template <>
inline constexpr std::string_view opaque_type_name<Probe> = "Probe";

namespace {

using namespace std::chrono_literals;
using testing::Inbox;

void hold_for(const Probe& probe, const std::string& who, std::uint32_t ms) {
  probe.trace->enter(who);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  probe.trace->leave();
}

Awaitable<void> wait_ms(std::uint32_t ms) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                  std::chrono::milliseconds(ms));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

const FunctionTable& test_table() {
  static const FunctionTable table({
      bridged<Runs::Pool>(1, "unit", [] {}),
      bridged<Runs::Pool>(2, "add", [](std::uint32_t a, std::uint32_t b) { return a + b; }),
      bridged<Runs::Pool>(3, "make_probe", [] { return NewHandle<Probe>{Probe{}}; }),
      bridged<Runs::Pool>(4, "exclusive_hold",
                          [](const Exclusive<Probe>& p, std::string who, std::uint32_t ms) {
                            hold_for(*p, who, ms);
                          }),
      bridged<Runs::Pool>(
          5, "shared_hold",
          [](const Shared<Probe>& p, std::string who, std::uint32_t ms) { hold_for(*p, who, ms); }),
      bridged<Runs::Pool>(6, "fails",
                          []() -> tl::expected<std::uint32_t, std::string> {
                            return tl::unexpected(std::string("Client tx is not set"));
                          }),
      bridged<Runs::Pool>(7, "panics", []() -> std::uint32_t { throw std::runtime_error("boom"); }),
      bridged<Runs::Pool>(
          8, "stream_items",
          [](const Shared<Probe>&, const Sink<std::uint32_t>& sink, std::uint32_t count) {
            for (std::uint32_t i = 0; i < count; ++i) sink.add(i);
            sink.add_error("late");
          }),
      bridged<Runs::Pool>(9, "keep_sink",
                          [](const Exclusive<Probe>& p, const Sink<std::uint32_t>& sink) {
                            p->kept = sink;
                            return p->kept.add(7);
                          }),
      bridged<Runs::Runtime>(
          10, "runtime_exclusive_hold",
          [](const Exclusive<Probe>& p, std::string who, std::uint32_t ms) -> Awaitable<void> {
            p->trace->enter(who);
            co_await wait_ms(ms);
            p->trace->leave();
          }),
      bridged<Runs::Runtime>(11, "runtime_shared_hold",
                             [](const Shared<Probe>& p, std::string who,
                                std::uint32_t ms) -> Awaitable<std::uint32_t> {
                               p->trace->enter(who);
                               co_await wait_ms(ms);
                               p->trace->leave();
                               co_return ms;
                             }),
      bridged<Runs::Caller>(12, "sync_echo",
                            [](std::string text) -> Fallible<std::string> {
                              if (text.empty())
                                return platform::fail(platform::ErrorKind::Failed, "empty");
                              return text;
                            }),
      bridged<Runs::Runtime>(13, "runtime_blocks",
                             [](const Shared<Probe>& p) -> Awaitable<void> {
                               p->kept.valid();
                               FairRwLock lock;
                               lock.lock_blocking(LockMode::Shared);
                               co_return;
                             }),
      bridged<Runs::Pool>(14, "echo_bytes", [](std::vector<std::uint8_t> bytes) { return bytes; }),
      bridged<Runs::Pool>(15, "fails_with_kind",
                          []() -> Fallible<std::uint32_t> {
                            return platform::fail(platform::ErrorKind::NotFound,
                                                  "Client tx is not set");
                          }),
  });
  return table;
}

// An argument buffer as the UI hands it over: from the bridge allocator, `extra` unused bytes
// at the end.
struct Args {
  Args() {}
  Args(Args&&) = default;
  wire::WireWriter writer;
  template <class T>
  Args& add(const T& value) {
    wire::encode(writer, value);
    return *this;
  }
};

void call(std::int32_t id, std::int64_t port, Args args = {}, std::int32_t extra = 0,
          std::int32_t length_delta = 0) {
  for (std::int32_t i = 0; i < extra; ++i) args.writer.write_fixed<std::uint8_t>(0);
  wire::OwnedBuffer buffer = args.writer.take();
  buffer.shrink_to_fit();  // reads are bounded by the buffer, so make it end with the data
  const std::int32_t length = buffer.length() - extra + length_delta;
  const std::int32_t capacity = buffer.capacity();
  dispatch_async(test_table(), id, port, buffer.release(), capacity, length);
}

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) out += fmt::format("{}{:02X}", out.empty() ? "" : " ", c);
  return out;
}

std::uint8_t action(const std::string& reply) { return static_cast<std::uint8_t>(reply.at(0)); }

std::string text_payload(const std::string& reply) {
  auto text = wire::from_bytes<std::string>(reply.substr(1));
  return text ? *text : "<" + text.error() + ">";
}

std::uint64_t make_probe() {
  const auto port = Inbox::instance().new_port();
  call(3, port);
  auto reply = Inbox::instance().next(port);
  EXPECT_TRUE(reply && reply->size() == 13 && action(*reply) == 0);
  std::uint64_t id = 0;
  std::memcpy(&id, reply->data() + 1, 8);
  return id;
}

class Frame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { register_post_function(&Inbox::post); }
  Inbox& inbox = Inbox::instance();
  std::int64_t port = inbox.new_port();
};

TEST_F(Frame, replies_frame_results_errors_and_panics) {
  call(1, port);
  EXPECT_EQ(hex(inbox.next(port).value()), "00") << "a unit result is the single byte 0";
  call(2, port, std::move(Args().add(std::uint32_t{2}).add(std::uint32_t{40})));
  EXPECT_EQ(hex(inbox.next(port).value()), "00 2A 00 00 00");
  call(6, port);
  const std::string failed = inbox.next(port).value();
  EXPECT_EQ(action(failed), 1);
  EXPECT_EQ(text_payload(failed), "Client tx is not set");
  call(15, port);
  EXPECT_EQ(inbox.next(port).value(), failed) << "an error with a kind replies with its text alone";
  call(7, port);
  const std::string panicked = inbox.next(port).value();
  EXPECT_EQ(action(panicked), 3);
  EXPECT_EQ(text_payload(panicked), "boom");
  EXPECT_EQ(inbox.pending(port), 0u) << "exactly one reply per call";
}

TEST_F(Frame, arguments_that_do_not_fit_get_a_panic_and_the_operation_never_runs) {
  call(2, port, std::move(Args().add(std::uint32_t{2}).add(std::uint16_t{1})));
  std::string reply = inbox.next(port).value();
  EXPECT_EQ(action(reply), 3);
  EXPECT_EQ(text_payload(reply).rfind("failed to fill whole buffer", 0), 0u) << text_payload(reply);

  call(2, port, std::move(Args().add(std::uint32_t{2}).add(std::uint32_t{3}).add(std::uint8_t{0})));
  reply = inbox.next(port).value();
  EXPECT_EQ(text_payload(reply), "assertion `left == right` failed: left: 9, right: 8");

  // The data ends early inside a larger buffer: caught by the end check.
  call(2, port, std::move(Args().add(std::uint32_t{2}).add(std::uint32_t{3})), 1, -1);
  EXPECT_EQ(text_payload(inbox.next(port).value()),
            "assertion `left == right` failed: left: 7, right: 8");

  call(1, port, std::move(Args().add(std::uint8_t{1})));
  EXPECT_EQ(action(inbox.next(port).value()), 3) << "a call without arguments takes no bytes";
}

TEST_F(Frame, an_unknown_id_gets_a_panic_reply_and_the_process_goes_on) {
  for (std::int32_t id : {0, 23, 99, -1, 12}) {
    call(id, port);
    const std::string reply = inbox.next(port).value();
    EXPECT_EQ(action(reply), 3);
    EXPECT_EQ(text_payload(reply),
              fmt::format("no asynchronous bridged function has the id {}", id));
  }
  wire::OwnedBuffer empty = wire::WireWriter().take();
  const std::int32_t capacity = empty.capacity();
  SyncReply sync = dispatch_sync(test_table(), 1, empty.release(), capacity, 0);
  ASSERT_GT(sync.length, 0);
  EXPECT_EQ(sync.data[0], 3) << "an asynchronous id sent to the synchronous entry";
  free_sync_reply(sync);
}

TEST_F(Frame, synchronous_calls_return_their_reply) {
  auto run = [](std::string text) {
    wire::WireWriter w;
    wire::encode(w, text);
    wire::OwnedBuffer buffer = w.take();
    const std::int32_t length = buffer.length();
    const std::int32_t capacity = buffer.capacity();
    SyncReply reply = dispatch_sync(test_table(), 12, buffer.release(), capacity, length);
    std::string bytes(reinterpret_cast<const char*>(reply.data), reply.length);
    free_sync_reply(reply);
    return bytes;
  };
  EXPECT_EQ(hex(run("ab")), "00 02 00 00 00 61 62");
  EXPECT_EQ(hex(run("")), "01 05 00 00 00 65 6D 70 74 79");
}

TEST_F(Frame, new_handles_count_from_one_per_type_and_calls_give_their_count_back) {
  HandleTable<int> other;  // tables are independent
  EXPECT_EQ(other.create(5), 1u);
  const std::uint64_t first = make_probe();
  const std::uint64_t second = make_probe();
  EXPECT_EQ(second, first + 1);
  auto& table = HandleTable<Probe>::global();
  EXPECT_LT(table.lookup(first)->stamp, table.lookup(second)->stamp);

  ASSERT_TRUE(table.retain(first));  // as the UI does before passing the handle
  call(5, port, std::move(Args().add(first).add(std::string("a")).add(std::uint32_t{0})));
  EXPECT_EQ(action(inbox.next(port).value()), 0);
  EXPECT_EQ(table.count(first), 1) << "the call gave back the count it carried";

  ASSERT_TRUE(table.retain(first));
  call(5, port, std::move(Args().add(first).add(std::string("a"))));  // too short
  EXPECT_EQ(action(inbox.next(port).value()), 3);
  EXPECT_EQ(table.count(first), 1) << "a failed decode gives back the handles it resolved";

  ASSERT_TRUE(table.release(second));
  call(5, port, std::move(Args().add(second).add(std::string("a")).add(std::uint32_t{0})));
  const std::string dead = inbox.next(port).value();
  EXPECT_EQ(action(dead), 3);
  EXPECT_EQ(text_payload(dead), fmt::format("no live Probe has the handle {}", second));
  EXPECT_EQ(table.count(first), 1) << "other objects are untouched";
}

TEST(HandleTable, numbering_wraps_after_its_last_number_and_skips_live_entries) {
  HandleTable<int> table(kLastHandle - 1);
  EXPECT_EQ(table.create(1), kLastHandle - 1);
  EXPECT_EQ(table.create(2), kLastHandle);
  EXPECT_EQ(table.create(3), 1u);
  EXPECT_EQ(table.create(4), 2u);
  table.restart_numbering_at(kLastHandle - 1);  // as if the numbering had come round again
  EXPECT_EQ(table.create(5), 3u) << "live numbers are skipped";
  EXPECT_EQ(table.lookup(kLastHandle)->value, 2) << "the live entry was not replaced";
}

TEST(HandleTable, retains_and_releases_from_several_threads_keep_the_count) {
  HandleTable<std::string> table;
  const auto id = table.create("service");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(table.retain(id));
        ASSERT_TRUE(table.lookup(id) != nullptr);
        ASSERT_TRUE(table.release(id));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(table.count(id), 1);
  EXPECT_TRUE(table.release(id));
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(table.release(id)) << "an unknown handle changes nothing";
  EXPECT_FALSE(table.retain(id));
  EXPECT_EQ(table.size(), 0u);
}

TEST_F(Frame, an_object_released_during_its_call_lives_until_the_call_replies) {
  const std::uint64_t id = make_probe();
  auto& table = HandleTable<Probe>::global();
  const auto trace = table.lookup(id)->value.trace;
  ASSERT_TRUE(table.retain(id));
  call(4, port, std::move(Args().add(id).add(std::string("held")).add(std::uint32_t{100})));
  while (trace->running.load() == 0) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(table.release(id));  // the UI drops its object while the call runs
  EXPECT_FALSE(trace->destroyed.load());
  EXPECT_EQ(action(inbox.next(port).value()), 0);
  for (int i = 0; i < 100 && !trace->destroyed.load(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(trace->destroyed.load()) << "the call's end dropped the last reference";
  EXPECT_FALSE(table.lookup(id));
}

struct LockCase {
  const char* what;
  std::int32_t first;
  std::int32_t second;
  int most_running;
};

TEST_F(Frame, exclusive_calls_run_alone_and_shared_calls_together) {
  const LockCase cases[] = {
      {"two exclusive pool calls", 4, 4, 1},
      {"two shared pool calls", 5, 5, 2},
      {"two exclusive runtime calls", 10, 10, 1},
      {"two shared runtime calls", 11, 11, 2},
      {"an exclusive pool call and a shared runtime call", 4, 11, 1},
  };
  for (const auto& c : cases) {
    const std::uint64_t id = make_probe();
    auto& table = HandleTable<Probe>::global();
    const auto trace = table.lookup(id)->value.trace;
    for (std::int32_t fn : {c.first, c.second}) {
      table.retain(id);
      call(fn, port, std::move(Args().add(id).add(std::string("x")).add(std::uint32_t{150})));
    }
    EXPECT_TRUE(inbox.next(port).has_value());
    EXPECT_TRUE(inbox.next(port).has_value());
    EXPECT_EQ(trace->most_running.load(), c.most_running) << c.what;
    EXPECT_EQ(table.count(id), 1) << c.what;
  }
}

TEST_F(Frame, a_shared_call_that_arrives_behind_a_waiting_exclusive_one_runs_after_it) {
  const std::uint64_t id = make_probe();
  auto& table = HandleTable<Probe>::global();
  const auto trace = table.lookup(id)->value.trace;
  const std::pair<std::int32_t, const char*> calls[] = {
      {5, "first shared"}, {4, "exclusive"}, {5, "late shared"}};
  for (const auto& [fn, who] : calls) {
    table.retain(id);
    call(fn, port, std::move(Args().add(id).add(std::string(who)).add(std::uint32_t{200})));
    std::this_thread::sleep_for(30ms);  // arrival order
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(inbox.next(port).has_value());
  std::lock_guard lock(trace->mutex);
  EXPECT_EQ(trace->order, (std::vector<std::string>{"first shared", "exclusive", "late shared"}));
  EXPECT_EQ(trace->most_running.load(), 1);
}

TEST_F(Frame, calls_waiting_for_a_busy_object_do_not_hold_up_other_calls) {
  const std::uint64_t id = make_probe();
  auto& table = HandleTable<Probe>::global();
  const auto trace = table.lookup(id)->value.trace;
  table.retain(id);
  call(4, port, std::move(Args().add(id).add(std::string("long")).add(std::uint32_t{400})));
  while (trace->running.load() == 0) std::this_thread::sleep_for(1ms);
  const std::int64_t waiting = inbox.new_port();
  const unsigned more_than_the_pool = 4 * std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < more_than_the_pool; ++i) {
    table.retain(id);
    call(5, waiting, std::move(Args().add(id).add(std::string("queued")).add(std::uint32_t{0})));
  }
  const std::int64_t other = inbox.new_port();
  call(2, other, std::move(Args().add(std::uint32_t{1}).add(std::uint32_t{1})));
  EXPECT_TRUE(inbox.next(other, 300ms).has_value()) << "a free call ran while the others wait";
  EXPECT_EQ(trace->running.load(), 1) << "the long exclusive call is still running";
  EXPECT_TRUE(inbox.next(port).has_value());
  for (unsigned i = 0; i < more_than_the_pool; ++i) EXPECT_TRUE(inbox.next(waiting).has_value());
  EXPECT_EQ(table.count(id), 1);
}

TEST_F(Frame, blocking_for_a_lock_on_a_runtime_thread_is_a_panic) {
  const std::uint64_t id = make_probe();
  HandleTable<Probe>::global().retain(id);
  call(13, port, std::move(Args().add(id)));
  const std::string reply = inbox.next(port).value();
  EXPECT_EQ(action(reply), 3);
  EXPECT_EQ(text_payload(reply), "Cannot block the current thread from within the async runtime");
  EXPECT_EQ(HandleTable<Probe>::global().count(id), 1);
}

TEST_F(Frame, a_stream_ends_with_one_close_after_all_its_items) {
  const std::uint64_t id = make_probe();
  const std::int64_t stream = inbox.new_port();
  HandleTable<Probe>::global().retain(id);
  call(8, port, std::move(Args().add(id).add(std::to_string(stream)).add(std::uint32_t{3})));
  EXPECT_EQ(hex(inbox.next(port).value()), "00");
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(hex(inbox.next(stream).value()), fmt::format("00 {:02X} 00 00 00", i));
  }
  EXPECT_EQ(text_payload(inbox.next(stream).value()), "late");
  EXPECT_EQ(hex(inbox.next(stream).value()), "02");
  EXPECT_FALSE(inbox.next(stream, 50ms).has_value()) << "exactly one CloseStream";
}

TEST_F(Frame, a_replaced_sink_closes_its_stream_and_a_failed_call_closes_the_one_it_decoded) {
  const std::uint64_t id = make_probe();
  auto& table = HandleTable<Probe>::global();
  const std::int64_t first = inbox.new_port();
  const std::int64_t second = inbox.new_port();
  for (std::int64_t stream : {first, second}) {
    table.retain(id);
    call(9, port, std::move(Args().add(id).add(fmt::format("+{}", stream))));
    EXPECT_EQ(hex(inbox.next(port).value()), "00 01");
    EXPECT_EQ(hex(inbox.next(stream).value()), "00 07 00 00 00");
  }
  EXPECT_EQ(hex(inbox.next(first).value()), "02") << "the replaced sink closed its stream";
  EXPECT_FALSE(inbox.next(second, 50ms).has_value()) << "the kept sink stays open";

  const std::int64_t third = inbox.new_port();
  table.retain(id);
  call(9, port, std::move(Args().add(id).add(std::to_string(third)).add(std::uint8_t{1})));
  EXPECT_EQ(action(inbox.next(port).value()), 3);
  EXPECT_EQ(hex(inbox.next(third).value()), "02");

  table.retain(id);
  call(9, port, std::move(Args().add(id).add(std::string("12a"))));
  EXPECT_EQ(text_payload(inbox.next(port).value()),
            "invalid stream port `12a`: invalid digit found in string");
  EXPECT_EQ(table.count(id), 1);
}

TEST_F(Frame, a_refused_post_is_reported_to_the_adder) {
  const std::uint64_t id = make_probe();
  const std::int64_t closed = inbox.new_port();
  inbox.refuse(closed);
  HandleTable<Probe>::global().retain(id);
  call(9, port, std::move(Args().add(id).add(std::to_string(closed))));
  EXPECT_EQ(hex(inbox.next(port).value()), "00 00") << "add reported the refusal";
}

TEST(StreamPorts, port_texts_parse_as_signed_64_bit_numbers) {
  const std::pair<const char*, const char*> bad[] = {
      {"", "cannot parse integer from empty string"},
      {"12a", "invalid digit found in string"},
      {"-", "invalid digit found in string"},
      {" 1", "invalid digit found in string"},
      {"9223372036854775808", "number too large to fit in target type"},
      {"-9223372036854775809", "number too small to fit in target type"},
  };
  for (const auto& [text, why] : bad) {
    std::int64_t port = 0;
    std::string error;
    EXPECT_FALSE(parse_port(text, port, error)) << text;
    EXPECT_EQ(error, why) << text;
  }
  const std::pair<const char*, std::int64_t> good[] = {{"+12", 12},
                                                       {"-7", -7},
                                                       {"9223372036854775807", INT64_MAX},
                                                       {"-9223372036854775808", INT64_MIN}};
  for (const auto& [text, value] : good) {
    std::int64_t port = 0;
    std::string error;
    EXPECT_TRUE(parse_port(text, port, error)) << text;
    EXPECT_EQ(port, value);
  }
}

TEST(LockOrder, the_same_object_twice_is_locked_once_or_refused) {
  FairRwLock a;
  FairRwLock b;
  auto order = lock_order({{5, 0, LockMode::Shared, &a},
                           {2, 1, LockMode::Exclusive, &b},
                           {5, 2, LockMode::Shared, &a}});
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].lock, &b);
  EXPECT_EQ(order[1].lock, &a);
  EXPECT_THROW(lock_order({{5, 0, LockMode::Shared, &a}, {5, 1, LockMode::Exclusive, &a}}),
               std::logic_error);
}

}  // namespace
}  // namespace native_core::bridge
