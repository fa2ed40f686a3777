#include "shared/common_kox/channel.h"

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace common_kox {
namespace {

using namespace std::chrono_literals;

TEST(Channel, a_full_bounded_channel_refuses_without_blocking) {
  auto [tx, rx] = make_channel<int>(2);
  EXPECT_TRUE(tx.try_send(1));
  EXPECT_TRUE(tx.try_send(2));
  const auto refused = tx.try_send(3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, SendFailure::Full);
  EXPECT_EQ(refused.error().value, 3);
  EXPECT_EQ(rx.try_receive(), 1);
  EXPECT_TRUE(tx.try_send(4));
  EXPECT_EQ(rx.try_receive(), 2);
  EXPECT_EQ(rx.try_receive(), 4);
  EXPECT_EQ(rx.try_receive().error(), RecvFailure::Empty);
}

TEST(Channel, a_bounded_channel_refuses_waits_and_reports_the_other_side_gone) {
  auto [tx, rx] = make_channel<int>(2);
  EXPECT_TRUE(tx.try_send(1));
  EXPECT_TRUE(tx.send(2));
  EXPECT_EQ(tx.try_send(3).error().kind, SendFailure::Full);
  EXPECT_EQ(tx.send(3, 20ms).error().kind, SendFailure::TimedOut);
  std::thread later([&rx] {
    std::this_thread::sleep_for(30ms);
    (void)rx.try_receive();
  });
  EXPECT_TRUE(tx.send(3));  // waits for room
  later.join();
  auto copy = tx;
  tx.reset();
  EXPECT_EQ(*rx.try_receive(), 2);
  copy.reset();
  EXPECT_EQ(*rx.try_receive(), 3);  // delivered before the close is reported
  EXPECT_EQ(rx.try_receive().error(), RecvFailure::Disconnected);
  auto [tx2, rx2] = make_channel<int>(1);
  rx2.reset();
  EXPECT_EQ(tx2.send(1).error().kind, SendFailure::Disconnected);
}

TEST(Channel, an_unbounded_channel_never_refuses_and_keeps_the_order) {
  auto [tx, rx] = make_channel<int>(0);
  constexpr int kCount = 10'000;
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(tx.try_send(i)) << i;
  EXPECT_TRUE(tx.send(kCount, 0ms));
  EXPECT_EQ(tx.len(), static_cast<std::size_t>(kCount + 1));
  for (int i = 0; i <= kCount; ++i) ASSERT_EQ(rx.try_receive(), i);
  EXPECT_EQ(rx.len(), 0u);
}

TEST(Channel, a_refused_value_comes_back_to_its_sender) {
  auto [tx, rx] = make_channel<std::unique_ptr<int>>(1);
  ASSERT_TRUE(tx.try_send(std::make_unique<int>(1)));
  auto timed_out = tx.send(std::make_unique<int>(2), 10ms);
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().kind, SendFailure::TimedOut);
  ASSERT_TRUE(timed_out.error().value);
  EXPECT_EQ(*timed_out.error().value, 2);
  EXPECT_EQ(**rx.receive_for(10ms), 1);
  EXPECT_EQ(rx.receive_for(10ms).error(), RecvFailure::Empty);  // a sender is still there
}

TEST(Channel, dropping_the_receiver_closes_it_for_senders_and_frees_what_waited) {
  auto [tx, rx] = make_channel<std::shared_ptr<int>>(0);
  auto value = std::make_shared<int>(7);
  EXPECT_TRUE(tx.try_send(value));
  EXPECT_FALSE(tx.is_closed());
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  EXPECT_EQ(tx.try_send(value).error().kind, SendFailure::Disconnected);
  EXPECT_EQ(value.use_count(), 1);
  // Ends that hold no channel behave as closed ones.
  EXPECT_TRUE(Sender<int>().is_closed());
  EXPECT_EQ(Sender<int>().try_send(1).error().kind, SendFailure::Disconnected);
  EXPECT_EQ(Receiver<int>().try_receive().error(), RecvFailure::Disconnected);
}

TEST(Channel, a_send_waiting_for_room_ends_when_the_receiver_goes) {
  auto [tx, rx] = make_channel<int>(1);
  ASSERT_TRUE(tx.try_send(1));
  std::jthread dropper([rx = std::move(rx)]() mutable {
    std::this_thread::sleep_for(20ms);
    rx.reset();
  });
  EXPECT_EQ(tx.send(2).error().kind, SendFailure::Disconnected);
}

TEST(Channel, a_receiver_stops_waiting_when_the_last_sender_goes) {
  auto [tx, rx] = make_channel<int>(1);
  auto copy = tx;
  EXPECT_TRUE(copy.try_send(5));
  {
    auto a = std::move(tx);
    auto b = std::move(copy);
  }
  EXPECT_EQ(rx.receive_for(10ms), 5);  // a value sent before the close is still given out
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rx.receive_for(10s).error(), RecvFailure::Disconnected);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Channel, a_value_sent_from_another_thread_ends_the_wait) {
  auto [tx, rx] = make_channel<int>(1);
  std::jthread sender([tx = std::move(tx)] {
    std::this_thread::sleep_for(20ms);
    (void)tx.send(9);
    std::this_thread::sleep_for(20ms);
    (void)tx.send(10);
  });
  EXPECT_EQ(rx.receive_for(10s), 9);
  // The longest limit waits without a deadline rather than overflowing one.
  EXPECT_EQ(rx.receive_for(std::chrono::steady_clock::duration::max()), 10);
}

TEST(Channel, the_arrival_callback_runs_once_per_queued_value_and_not_for_refused_ones) {
  auto [tx, rx] = make_channel<int>(2);
  ASSERT_TRUE(tx.try_send(1));  // queued before the callback: tells no one
  int arrivals = 0;
  rx.on_arrival([&] { ++arrivals; });
  EXPECT_TRUE(tx.try_send(2));
  EXPECT_FALSE(tx.try_send(3));  // full
  EXPECT_EQ(tx.send(4, 1ms).error().kind, SendFailure::TimedOut);
  EXPECT_EQ(arrivals, 1);
  EXPECT_EQ(rx.try_receive(), 1);
  EXPECT_TRUE(tx.send(5, 1s));
  EXPECT_EQ(arrivals, 2);
  rx.on_arrival({});
  EXPECT_EQ(rx.try_receive(), 2);
  EXPECT_TRUE(tx.try_send(6));
  EXPECT_EQ(arrivals, 2);
}

}  // namespace
}  // namespace common_kox
