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
  EXPECT_EQ(tx.try_send(1), SendResult::Sent);
  EXPECT_EQ(tx.try_send(2), SendResult::Sent);
  EXPECT_EQ(tx.try_send(3), SendResult::Full);
  EXPECT_EQ(rx.try_receive(), 1);
  EXPECT_EQ(tx.try_send(4), SendResult::Sent);
  EXPECT_EQ(rx.try_receive(), 2);
  EXPECT_EQ(rx.try_receive(), 4);
  EXPECT_EQ(rx.try_receive(), std::nullopt);
}

TEST(Channel, dropping_the_receiver_closes_it_for_senders_and_frees_what_waited) {
  auto [tx, rx] = make_channel<std::shared_ptr<int>>(0);
  auto value = std::make_shared<int>(7);
  tx.try_send(value);
  EXPECT_FALSE(tx.is_closed());
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  EXPECT_EQ(tx.try_send(value), SendResult::Closed);
  EXPECT_EQ(value.use_count(), 1);
}

TEST(Channel, a_receiver_stops_waiting_when_the_last_sender_goes) {
  auto [tx, rx] = make_channel<int>(1);
  auto copy = tx;
  EXPECT_EQ(copy.try_send(5), SendResult::Sent);
  { auto a = std::move(tx); auto b = std::move(copy); }
  EXPECT_FALSE(rx.disconnected());  // a value is still waiting
  EXPECT_EQ(rx.receive_for(10ms), 5);
  EXPECT_TRUE(rx.disconnected());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rx.receive_for(10s), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Channel, a_value_sent_from_another_thread_ends_the_wait) {
  auto [tx, rx] = make_channel<int>(1);
  std::jthread sender([tx = std::move(tx)] {
    std::this_thread::sleep_for(20ms);
    tx.try_send(9);
  });
  EXPECT_EQ(rx.receive_for(10s), 9);
}

}  // namespace
}  // namespace common_kox
