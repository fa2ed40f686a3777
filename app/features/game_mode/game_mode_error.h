#pragma once
// The failures of the game mode's own work, as values: a kind to branch on and the text shown.

#include <QString>

#include <tl/expected.hpp>

namespace app::features::game_mode {

struct GameModeError {
  enum class Kind {
    Io,
    Format,
    Network,
    RateLimited,
    Verification,
    Archive,
    Refused,
    Device,  // the virtual pad or its driver failed
  };
  Kind kind = Kind::Io;
  QString text;
};

template <class T>
using GameModeResult = tl::expected<T, GameModeError>;

inline tl::unexpected<GameModeError> fail(GameModeError::Kind kind, QString text) {
  return tl::unexpected(GameModeError{kind, std::move(text)});
}

}  // namespace app::features::game_mode
