// States, events and commands of the protection engine. The numeric values are
// part of the program's contract with its tray and cover code, so they are fixed.
#pragma once

#include <cstdint>

namespace fernshade {

enum class ProtectionState : std::int16_t {
    INACTIVE = 100,
    ACTIVE = 101,
    LOCKED = 102,
    ACTIVE_MANUALLY = 103,
};

enum class EventCode : std::int16_t {
    TICK = 200,
    COMMAND = 201,
    ACTIVITY = 203,
};

enum class Command : std::int16_t {
    INACTIVATE = 200,
    ACTIVATE = 201,
    PASSWORD_KEY = 202,
    LOCK_NOW = 205,
};

struct StateEvent {
    EventCode code = EventCode::TICK;
    std::int16_t arg = 0;
    std::int16_t key = 0;

    static StateEvent tick() { return {EventCode::TICK, 0, 0}; }
    static StateEvent command(Command c, std::int16_t key = 0) {
        return {EventCode::COMMAND, static_cast<std::int16_t>(c), key};
    }
    static StateEvent activity(bool inputSeen) {
        return {EventCode::ACTIVITY, static_cast<std::int16_t>(inputSeen ? 1 : 0), 0};
    }
};

constexpr std::int16_t kEnterKey = 13;

const char* stateName(ProtectionState state);

}  // namespace fernshade
