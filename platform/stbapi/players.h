#ifndef KVLEMU_PLAYERS_H
#define KVLEMU_PLAYERS_H

#include "device.h"

namespace kvlemu::detail {

// Runs body on the player, or gives KVL_ERR_INVALID_ID (as the body's result type)
// for an id that names no open player.
template <typename Body>
auto onPlayer(State& s, KVL_ID id, Body&& body) -> decltype(body(std::declval<Player&>()))
{
    using Result = decltype(body(std::declval<Player&>()));
    Player* player = s.player(id);
    if (!player)
        return static_cast<Result>(KVL_ERR_INVALID_ID);
    return body(*player);
}

} // namespace kvlemu::detail

#endif
