#include "xr_stage/ar_server_plugins/web_socket_frames.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace xr_stage::ar_server_plugins {
namespace {

// A frame as a client writes it: masked with a fixed key.
std::string client_frame(std::uint8_t first, std::string_view payload, bool masked = true,
                         std::uint64_t claimed = UINT64_MAX) {
  const std::uint64_t size = claimed == UINT64_MAX ? payload.size() : claimed;
  std::string frame(1, static_cast<char>(first));
  const std::uint8_t mask_bit = masked ? 0x80 : 0;
  if (size < 126) {
    frame.push_back(static_cast<char>(mask_bit | size));
  } else if (size <= 0xFFFF) {
    frame.push_back(static_cast<char>(mask_bit | 126));
    for (int s = 8; s >= 0; s -= 8) frame.push_back(static_cast<char>(size >> s));
  } else {
    frame.push_back(static_cast<char>(mask_bit | 127));
    for (int s = 56; s >= 0; s -= 8) frame.push_back(static_cast<char>(size >> s));
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) frame.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame.push_back(masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
  }
  return frame;
}

std::string said(const std::vector<ClientFrame>& frames) {
  std::string out;
  for (const auto& f : frames) {
    if (!out.empty()) out += ' ';
    switch (f.kind) {
      case ClientFrame::Kind::Ping:
        out += "ping:" + f.payload;
        break;
      case ClientFrame::Kind::Close:
        out += "close:" + std::to_string(f.payload.size());
        break;
      case ClientFrame::Kind::Error:
        out += "error:" + std::to_string(f.code);
        break;
    }
  }
  return out;
}

TEST(ClientFrameReader, answers_control_frames_skips_data_and_stops_at_broken_rules) {
  const std::string big(70'000, 'd');
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"ping", client_frame(0x89, "hi"), "ping:hi"},
      {"empty ping", client_frame(0x89, ""), "ping:"},
      {"close with a code", client_frame(0x88, "\x03\xe8"), "close:2"},
      {"close without a code", client_frame(0x88, ""), "close:0"},
      {"nothing after a close", client_frame(0x88, "") + client_frame(0x89, "x"), "close:0"},
      {"text and binary are skipped",
       client_frame(0x81, "hello") + client_frame(0x82, "\x01\x02") + client_frame(0x89, "p"),
       "ping:p"},
      {"a fragmented message with a ping inside",
       client_frame(0x01, "he") + client_frame(0x89, "in") + client_frame(0x80, "llo"), "ping:in"},
      {"a long message within the bound",
       client_frame(0x82, big.substr(0, 60'000)) + client_frame(0x89, "after"), "ping:after"},
      {"pong from the client is nothing", client_frame(0x8A, "x"), ""},
      {"too big in one frame", client_frame(0x82, "", true, 1ull << 62), "error:1009"},
      {"too big over fragments",
       client_frame(0x02, big.substr(0, 40'000)) + client_frame(0x80, big.substr(0, 40'000)),
       "error:1009"},
      {"length with its top bit", client_frame(0x82, "", true, 1ull << 63), "error:1002"},
      {"unmasked", client_frame(0x89, "hi", false), "error:1002"},
      {"reserved bit", client_frame(0xC2, "x"), "error:1002"},
      {"unknown opcode", client_frame(0x83, "x"), "error:1002"},
      {"continuation first", client_frame(0x80, "x"), "error:1002"},
      {"new message inside one", client_frame(0x01, "a") + client_frame(0x81, "b"), "error:1002"},
      {"fragmented control", client_frame(0x09, "x"), "error:1002"},
      {"oversized control", client_frame(0x89, std::string(126, 'p')), "error:1002"},
      {"one-byte close", client_frame(0x88, "\x03"), "error:1002"},
  };
  for (const auto& c : cases) {
    // Whole, and byte by byte: a frame may arrive in any pieces.
    ClientFrameReader whole(64 * 1024);
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(said(whole.feed({data, c.bytes.size()})), c.expected) << c.what;
    ClientFrameReader pieces(64 * 1024);
    std::vector<ClientFrame> got;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      for (auto& f : pieces.feed({data + i, 1})) got.push_back(std::move(f));
    }
    EXPECT_EQ(said(got), c.expected) << c.what << " (byte by byte)";
  }
}

TEST(ServerFrame, is_final_unmasked_with_the_shortest_length) {
  EXPECT_EQ(server_frame(Opcode::Pong, "hi"), std::string("\x8a\x02hi", 4));
  EXPECT_EQ(server_frame(Opcode::Close, close_payload(1009)), std::string("\x88\x02\x03\xf1", 4));
  const auto binary = server_frame(Opcode::Binary, std::string(32, 'r'));
  EXPECT_EQ(binary.size(), 34u);
  EXPECT_EQ(binary.substr(0, 2), std::string("\x82\x20", 2));
  const auto medium = server_frame(Opcode::Binary, std::string(300, 'm'));
  EXPECT_EQ(medium.substr(0, 4), std::string("\x82\x7e\x01\x2c", 4));
}

}  // namespace
}  // namespace xr_stage::ar_server_plugins
