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

// The player's clock (playback.cpp). Positions and durations are whole seconds; while
// playing, the position moves on with the box's time at the player's speed, stops at
// the end of what has a duration and at its start when going backwards. All of these
// run under the device lock; the events they fire reach the handlers on the library
// thread, in the order fired.

// Where the player stands now.
int64_t positionNow(State& s, const Player& p);
// A playing or paused player has a source open and reports what changes.
bool inSession(const Player& p);

// Starts playing source from pos: leaves the multicast group it was in, joins group
// (empty: none), plays and fires the state event. With a uri the real pipeline plays it:
// the player stands idle until the pipeline plays, and its tracks are the stream's.
void startPlaying(State& s, Player& p, const std::string& source, int64_t pos, int64_t duration, double fps,
                  const std::string& group, const std::string& uri = std::string());
// The source fails to play: the player stands stopped at once, and event reports it
// (with the player's id) afterMs later.
void failPlaying(State& s, Player& p, const std::string& source, int64_t duration, int event, int afterMs);
// Moves to a new state at the current position, with its state event if it changed.
void changeState(State& s, Player& p, int state);
void seek(State& s, Player& p, int64_t pos);
void changeSpeed(State& s, Player& p, int speed);
// The player goes away: its timers do nothing from now on.
void forgetPlayback(State& s, KVL_ID id);
// The player's sound or a track choice changed; a real pipeline follows.
void soundChanged(State& s, const Player& p);
void trackChosen(State& s, const Player& p, TrackKind kind, int pid);
void subtitlesShown(State& s, const Player& p);

// Whether a play of source fails because the network is away (faults.cpp).
bool networkDown(const State& s);
bool failsForNetwork(const State& s, const char* source);

// The "ip:port" of a multicast group for a udp:// or rtp:// address of one; else empty.
std::string multicastGroup(const char* url);

} // namespace kvlemu::detail

#endif
