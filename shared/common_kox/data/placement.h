#pragma once
// Where a panel or a scene object stands, in the one JSON form that display setups and the
// immersive scene store share. The renderer converts its engine transform to and from it.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "shared/common_kox/json/schema.h"

namespace common_kox::data {

/// Translation, rotation (unit quaternion, x y z w in JSON) and scale. Each key may be left out
/// and then takes the identity, so an empty object is no translation, no rotation, scale one.
struct Placement {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // glm takes w first
  glm::vec3 scale{1.0f};

  static auto json_schema() {
    using S = Placement;
    const S identity;
    return json::record("Placement",
                        json::field("translation", &S::translation, identity.translation),
                        json::field("rotation", &S::rotation, identity.rotation),
                        json::field("scale", &S::scale, identity.scale));
  }
  bool operator==(const Placement&) const = default;
};

}  // namespace common_kox::data
