#include "xr_stage/ar_server_plugins/web_socket_frames.h"

#include <algorithm>

namespace xr_stage::ar_server_plugins {
namespace {

constexpr std::uint8_t kFin = 0x80;
constexpr std::uint8_t kReserved = 0x70;
constexpr std::uint8_t kMasked = 0x80;
constexpr std::size_t kMaxControlPayload = 125;

bool is_control(Opcode opcode) { return static_cast<std::uint8_t>(opcode) >= 0x8; }

bool is_known(std::uint8_t opcode) { return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA); }

// Header bytes needed once the first two are known: length extension and mask key.
std::size_t header_size(std::uint8_t second) {
  const std::uint8_t length = second & 0x7F;
  const std::size_t extension = length == 126 ? 2 : length == 127 ? 8 : 0;
  return 2 + extension + ((second & kMasked) ? 4 : 0);
}

}  // namespace

std::string server_frame(Opcode opcode, std::string_view payload) {
  std::string frame;
  frame.reserve(payload.size() + 10);
  frame.push_back(static_cast<char>(kFin | static_cast<std::uint8_t>(opcode)));
  const std::uint64_t size = payload.size();
  if (size < 126) {
    frame.push_back(static_cast<char>(size));
  } else if (size <= 0xFFFF) {
    frame.push_back(static_cast<char>(126));
    for (int shift = 8; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(size >> shift));
  } else {
    frame.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(size >> shift));
  }
  frame.append(payload);
  return frame;
}

std::string close_payload(std::uint16_t code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

void ClientFrameReader::fail(std::vector<ClientFrame>& out, std::uint16_t code) {
  out.push_back({ClientFrame::Kind::Error, {}, code});
  ended_ = true;
}

bool ClientFrameReader::start_frame(std::vector<ClientFrame>& out) {
  const std::uint8_t first = header_[0];
  const std::uint8_t second = header_[1];
  const std::uint8_t code = first & 0x0F;
  // No extension was agreed, so no reserved bit may be set; a client must mask.
  if ((first & kReserved) || !(second & kMasked) || !is_known(code)) {
    fail(out, kCloseProtocolError);
    return false;
  }
  opcode_ = static_cast<Opcode>(code);
  const bool final = first & kFin;
  std::uint64_t length = second & 0x7F;
  std::size_t at = 2;
  if (length == 126 || length == 127) {
    const std::size_t bytes = length == 126 ? 2 : 8;
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | header_[at + i];
    at += bytes;
    if (length >> 63) {
      fail(out, kCloseProtocolError);
      return false;
    }
  }
  for (std::size_t i = 0; i < 4; ++i) mask_[i] = header_[at + i];
  if (is_control(opcode_)) {
    if (!final || length > kMaxControlPayload) {
      fail(out, kCloseProtocolError);
      return false;
    }
    control_.clear();
  } else {
    // A continuation belongs to a begun message; a new message must not start inside one.
    if ((opcode_ == Opcode::Continuation) != in_message_) {
      fail(out, kCloseProtocolError);
      return false;
    }
    if (opcode_ != Opcode::Continuation) message_size_ = 0;
    message_size_ += length;
    if (message_size_ > max_message_) {
      fail(out, kCloseTooBig);
      return false;
    }
    in_message_ = !final;
  }
  left_ = length;
  position_ = 0;
  in_payload_ = true;
  return true;
}

std::vector<ClientFrame> ClientFrameReader::feed(std::span<const std::uint8_t> bytes) {
  std::vector<ClientFrame> out;
  while (!ended_ && (!bytes.empty() || (in_payload_ && left_ == 0))) {
    if (!in_payload_) {
      header_.push_back(bytes.front());
      bytes = bytes.subspan(1);
      if (header_.size() < 2 || header_.size() < header_size(header_[1])) continue;
      const bool started = start_frame(out);
      header_.clear();
      if (!started) break;
      continue;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, bytes.size()));
    if (is_control(opcode_)) {
      for (std::size_t i = 0; i < take; ++i) {
        control_.push_back(static_cast<char>(bytes[i] ^ mask_[(position_ + i) % 4]));
      }
    }
    bytes = bytes.subspan(take);
    left_ -= take;
    position_ += take;
    if (left_ > 0) break;
    in_payload_ = false;
    if (opcode_ == Opcode::Ping) {
      out.push_back({ClientFrame::Kind::Ping, std::move(control_)});
    } else if (opcode_ == Opcode::Close) {
      // A status code is two bytes; one byte is no Close a peer may send.
      if (control_.size() == 1) {
        fail(out, kCloseProtocolError);
        break;
      }
      out.push_back({ClientFrame::Kind::Close, std::move(control_)});
      ended_ = true;
    }
    control_.clear();
  }
  return out;
}

}  // namespace xr_stage::ar_server_plugins
