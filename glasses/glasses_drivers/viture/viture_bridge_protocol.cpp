#include "glasses/glasses_drivers/viture/viture_bridge_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "glasses/glasses_drivers/fusion_command_codec.h"

namespace glasses_drivers::viture {
namespace {

using wire::DecodeError;
using Clock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 10> kModelNames = {
    "One",     "OneLite",   "Pro",       "Pro2",  "Luma",
    "LumaPro", "LumaCyber", "LumaUltra", "Beast", "BeastPhantom"};
constexpr int kSliceMs = 100;

DecodeError bad_index(std::uint32_t index, std::uint32_t count) {
  return {
      DecodeError::Kind::InvalidValue,
      fmt::format("invalid value: integer `{}`, expected variant index 0 <= i < {}", index, count)};
}

StreamError io_error(int error) { return {StreamError::Kind::Io, std::strerror(error)}; }

// Fills `out` from the stream, waiting in slices of 100 ms so that the deadline and
// `keep_waiting` are seen.
tl::expected<void, StreamError> read_exact(int fd, std::span<std::uint8_t> out,
                                           std::optional<Clock::time_point> deadline,
                                           const KeepWaiting& keep_waiting) {
  std::size_t done = 0;
  while (done < out.size()) {
    int slice = kSliceMs;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return tl::unexpected(StreamError{StreamError::Kind::TimedOut, "timed out"});
      slice = static_cast<int>(std::min<long long>(left, kSliceMs));
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, slice);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(io_error(errno));
    }
    if (ready == 0) {
      // Only a silent stream is given up: bytes already sent are still read.
      if (keep_waiting && !keep_waiting()) {
        return tl::unexpected(StreamError{StreamError::Kind::Stopped, "stopped"});
      }
      continue;
    }
    const ssize_t got = ::recv(fd, out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return tl::unexpected(io_error(errno));
    }
    if (got == 0)
      return tl::unexpected(StreamError{StreamError::Kind::EndOfFile, "unexpected end of file"});
    done += static_cast<std::size_t>(got);
  }
  return {};
}

wire::Decoded<VitureModel> read_model(wire::ByteReader& r) {
  auto index = r.u32();
  if (!index) return tl::unexpected(index.error());
  if (*index >= kModelNames.size()) return tl::unexpected(bad_index(*index, 10));
  return static_cast<VitureModel>(*index);
}

template <class T, class F>
wire::Decoded<std::optional<T>> read_option(wire::ByteReader& r, F read) {
  auto tag = r.option_tag();
  if (!tag) return tl::unexpected(tag.error());
  if (!*tag) return std::optional<T>();
  auto value = read(r);
  if (!value) return tl::unexpected(value.error());
  return std::optional<T>(std::move(*value));
}

}  // namespace

std::string_view variant_name(VitureModel model) {
  return kModelNames.at(static_cast<std::size_t>(model));
}

std::string debug_form(const BridgeEvent& message) {
  return std::visit(
      [](const auto& m) -> std::string {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, bridge_event::InitSuccess>) {
          return fmt::format("InitSuccess {{ product_id: {}, model: {}, serial: {} }}",
                             m.product_id,
                             m.model ? fmt::format("Some({})", variant_name(*m.model)) : "None",
                             m.serial ? fmt::format("Some(\"{}\")", *m.serial) : "None");
        } else if constexpr (std::is_same_v<M, bridge_event::InitError>) {
          return fmt::format("InitError(\"{}\")", m.text);
        } else if constexpr (std::is_same_v<M, bridge_event::Event>) {
          return fmt::format("Event({})", printed_form(m.event));
        } else {
          return "Pong";
        }
      },
      message);
}

wire::Decoded<BridgeEvent> decode_bridge_event(std::span<const std::uint8_t> payload) {
  wire::ByteReader r(payload);
  auto index = r.u32();
  if (!index) return tl::unexpected(index.error());
  switch (*index) {
    case 0: {
      auto product = r.u16();
      if (!product) return tl::unexpected(product.error());
      auto model = read_option<VitureModel>(r, read_model);
      if (!model) return tl::unexpected(model.error());
      auto serial = read_option<std::string>(r, [](wire::ByteReader& x) { return x.text(); });
      if (!serial) return tl::unexpected(serial.error());
      return bridge_event::InitSuccess{*product, *model, std::move(*serial)};
    }
    case 1: {
      auto text = r.text();
      if (!text) return tl::unexpected(text.error());
      return bridge_event::InitError{std::move(*text)};
    }
    case 2: {
      auto event = read_glasses_event(r);
      if (!event) return tl::unexpected(event.error());
      return bridge_event::Event{std::move(*event)};
    }
    case 3:
      return bridge_event::Pong{};
    default:
      return tl::unexpected(bad_index(*index, 4));
  }
}

void write_bridge_event(const BridgeEvent& message, std::vector<std::uint8_t>& out) {
  wire::put_u32(out, static_cast<std::uint32_t>(message.index()));
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, bridge_event::InitSuccess>) {
          wire::put_u16(out, m.product_id);
          wire::put_u8(out, m.model ? 1 : 0);
          if (m.model) wire::put_u32(out, static_cast<std::uint32_t>(*m.model));
          wire::put_u8(out, m.serial ? 1 : 0);
          if (m.serial) wire::put_text(out, *m.serial);
        } else if constexpr (std::is_same_v<M, bridge_event::InitError>) {
          wire::put_text(out, m.text);
        } else if constexpr (std::is_same_v<M, bridge_event::Event>) {
          write_glasses_event(m.event, out);
        }
      },
      message);
}

tl::expected<std::vector<std::uint8_t>, StreamError> read_frame(
    int fd, std::optional<Clock::time_point> deadline, const KeepWaiting& keep_waiting) {
  std::array<std::uint8_t, 4> header{};
  if (auto got = read_exact(fd, header, deadline, keep_waiting); !got)
    return tl::unexpected(got.error());
  const std::uint32_t size = wire::le_u32(header, 0);
  if (size > kMaxBridgeFrame) {
    return tl::unexpected(StreamError{StreamError::Kind::InvalidData,
                                      fmt::format("Packet too large: {} bytes", size)});
  }
  std::vector<std::uint8_t> payload(size);
  if (auto got = read_exact(fd, payload, deadline, keep_waiting); !got)
    return tl::unexpected(got.error());
  return payload;
}

tl::expected<BridgeEvent, StreamError> read_bridge_message(
    int fd, std::optional<Clock::time_point> deadline, const KeepWaiting& keep_waiting) {
  auto payload = read_frame(fd, deadline, keep_waiting);
  if (!payload) return tl::unexpected(payload.error());
  auto message = decode_bridge_event(*payload);
  if (!message)
    return tl::unexpected(StreamError{StreamError::Kind::InvalidData, message.error().text});
  return std::move(*message);
}

tl::expected<void, StreamError> write_frame(int fd, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame;
  frame.reserve(4 + payload.size());
  wire::put_u32(frame, static_cast<std::uint32_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  std::size_t done = 0;
  while (done < frame.size()) {
    const ssize_t sent = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(io_error(errno));
    }
    done += static_cast<std::size_t>(sent);
  }
  return {};
}

tl::expected<void, StreamError> write_bridge_command(
    int fd, const ar_driver_utils::FusionCommand& command) {
  return write_frame(fd, encode_fusion_command(command));
}

}  // namespace glasses_drivers::viture
