#pragma once
// The whole ECS: world, commands, queries, messages, triggers and the hierarchy.

#include "engine/ecs/commands.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/hierarchy.h"
#include "engine/ecs/messages.h"
#include "engine/ecs/observer.h"
#include "engine/ecs/query.h"
#include "engine/ecs/world.h"
