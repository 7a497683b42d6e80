// The player's clock: positions from the box's time, the position event every second
// while playing, the end of what has a duration, multicast joins and leaves.

#include "players.h"

#include "events.h"
#include "realmedia.h"

#include <arpa/inet.h>
#include <strings.h>

#include <limits>

using namespace kvlemu;

namespace kvlemu::detail {

namespace {

constexpr int64_t kTickMs = 1000;

// Milliseconds of int64_t seconds need more than 64 bits. The box's 32-bit MIPS has no
// __int128: there the same two's-complement arithmetic runs on two 64-bit words.
#ifdef __SIZEOF_INT128__
using Wide = __int128;
#else
class Wide
{
public:
    constexpr Wide(int64_t value = 0)
        : hi_(value < 0 ? ~uint64_t(0) : 0)
        , lo_(uint64_t(value))
    {}
    explicit constexpr operator int64_t() const { return int64_t(lo_); }

    friend Wide operator+(Wide a, Wide b)
    {
        Wide r;
        r.lo_ = a.lo_ + b.lo_;
        r.hi_ = a.hi_ + b.hi_ + (r.lo_ < a.lo_);
        return r;
    }
    friend Wide operator-(Wide a)
    {
        Wide r;
        r.lo_ = ~a.lo_ + 1;
        r.hi_ = ~a.hi_ + (r.lo_ == 0);
        return r;
    }
    friend Wide operator-(Wide a, Wide b) { return a + -b; }
    friend Wide operator*(Wide a, Wide b)
    {
        Wide r = product(a.lo_, b.lo_);
        r.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return r;
    }
    friend Wide operator/(Wide a, Wide b) { return divide(a, b, false); }
    friend Wide operator%(Wide a, Wide b) { return divide(a, b, true); }
    friend bool operator<(Wide a, Wide b) { return a.hi_ != b.hi_ ? int64_t(a.hi_) < int64_t(b.hi_) : a.lo_ < b.lo_; }
    friend bool operator>(Wide a, Wide b) { return b < a; }
    friend bool operator<=(Wide a, Wide b) { return !(b < a); }
    friend bool operator>=(Wide a, Wide b) { return !(a < b); }

private:
    // Full 64 by 64 bit product from 32-bit halves. Mid adds three values below 2^32, so it cannot
    // overflow, and its upper half is the carry into hi_.
    static Wide product(uint64_t a, uint64_t b)
    {
        const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
        const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0;
        const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        Wide r;
        r.lo_ = (p00 & 0xffffffffu) | (mid << 32);
        r.hi_ = a1 * b1 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
        return r;
    }
    // Truncates towards zero and gives the remainder the dividend's sign, as int64_t does.
    static Wide divide(Wide a, Wide b, bool remainder)
    {
        const bool negativeA = int64_t(a.hi_) < 0, negativeB = int64_t(b.hi_) < 0;
        const Wide n = negativeA ? -a : a, d = negativeB ? -b : b;
        Wide q, r;
        // Long division on magnitudes, one bit at a time from the top: each bit of n is shifted
        // into r, and where d fits it is subtracted and the quotient bit set. The divisors used
        // here are 1000 or a nonzero speed, so d is not zero.
        for (int i = 127; i >= 0; --i) {
            r.hi_ = (r.hi_ << 1) | (r.lo_ >> 63);
            r.lo_ = (r.lo_ << 1) | (((i >= 64 ? n.hi_ >> (i - 64) : n.lo_ >> i)) & 1);
            if (r.hi_ > d.hi_ || (r.hi_ == d.hi_ && r.lo_ >= d.lo_)) {
                r = r - d;
                (i >= 64 ? q.hi_ : q.lo_) |= uint64_t(1) << (i % 64);
            }
        }
        // With -7 and 2 the magnitudes give quotient 3 and remainder 1, returned as -3 or -1.
        if (remainder)
            return negativeA ? -r : r;
        return negativeA != negativeB ? -q : q;
    }

    uint64_t hi_;
    uint64_t lo_;
};
#endif

int64_t saturated(Wide value)
{
    constexpr int64_t low = std::numeric_limits<int64_t>::min();
    constexpr int64_t high = std::numeric_limits<int64_t>::max();
    return value < low ? low : value > high ? high : static_cast<int64_t>(value);
}

// Where the player stands, in milliseconds.
Wide positionMsAt(const Player& p, const Playback& pb, int64_t now)
{
    // Position is whole seconds and fractionMs the rest: 12 and 340 make 12340.
    const Wide origin = Wide(p.position) * 1000 + pb.fractionMs;
    if (p.state != PlayerPlaying)
        return origin;
    // Only time spent playing counts, scaled by speed: 1500 ms at speed 2 adds 3000.
    const Wide pos = origin + Wide(now - pb.originMs) * p.speed;
    const Wide end = Wide(p.duration) * 1000;
    // A position already at or past the end, as after a seek, stays put instead of being pulled
    // back to the duration. A duration of 0 sets no limit.
    if (p.speed > 0 && p.duration > 0)
        return origin >= end ? origin : std::min(pos, end);
    // Rewinding stops at the start even if the timer that handles it runs late.
    if (p.speed < 0)
        return std::max<Wide>(pos, 0);
    return pos;
}

int64_t positionAt(const Player& p, const Playback& pb, int64_t now)
{
    return saturated(positionMsAt(p, pb, now) / 1000);
}

// Box time at which a playing player reaches the end going forwards, or the start going
// backwards; none for what has no duration, or at speed 0.
std::optional<int64_t> boundAt(const Player& p, const Playback& pb)
{
    const Wide origin = Wide(p.position) * 1000 + pb.fractionMs;
    Wide ms = 0;
    if (p.speed > 0 && p.duration > 0) {
        const Wide rest = Wide(p.duration) * 1000 - origin;
        // Rounds up so that the timer does not fire short of the end. With 6999 ms left at speed 2
        // it waits 3500 ms; 3499 would cover only 6998.
        ms = rest <= 0 ? 0 : (rest + p.speed - 1) / p.speed;
    } else if (p.speed < 0) {
        const Wide back = -Wide(p.speed);
        ms = origin <= 0 ? 0 : (origin + back - 1) / back;
    } else {
        return std::nullopt;
    }
    const Wide due = pb.originMs + ms;
    // A time that does not fit the box's clock gets no timer.
    if (due > std::numeric_limits<int64_t>::max())
        return std::nullopt;
    return static_cast<int64_t>(due);
}

// Folds the time played so far into the position and restarts counting at now. It has to run
// before state or speed changes, since it uses the old ones. Position 5 after 2300 ms at speed 1
// becomes 7 with fraction 300; keeping the fraction means repeated changes lose no time.
void rebase(Player& p, Playback& pb, int64_t now)
{
    const Wide ms = positionMsAt(p, pb, now);
    p.position = saturated(ms / 1000);
    pb.fractionMs = static_cast<int64_t>(ms % 1000);
    pb.originMs = now;
}

void moveTo(Player& p, Playback& pb, int64_t pos, int64_t now)
{
    p.position = pos;
    pb.fractionMs = 0;
    pb.originMs = now;
}

void replan(Player& p, Playback& pb, int64_t now);

// Runs on the library thread when a timer of this generation falls due.
template <typename Step>
void onTimer(KVL_ID id, uint64_t generation, Step&& step)
{
    Device& d = device();
    std::vector<int> events;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        Player* p = d.state.player(id);
        const auto it = d.state.playback.find(id);
        if (!p || it == d.state.playback.end() || it->second.generation != generation || p->state != PlayerPlaying)
            return;
        step(*p, it->second, &events);
    }
    for (int event : events)
        deliverEvent(id, event, id);
}

void scheduleTick(KVL_ID id, uint64_t generation, int64_t due)
{
    device().thread.postAt(
        [id, generation, due] {
            onTimer(id, generation, [&](Player&, Playback&, std::vector<int>* events) {
                // Counts from the planned time, not the actual one, so lateness does not add up: a
                // tick due at 1000 that runs at 1040 is still followed by one at 2000.
                scheduleTick(id, generation, due + kTickMs);
                events->push_back(3);
            });
        },
        due, true);
}

// A bound still ahead is a background task that waitIdle() does not wait for. One already reached,
// such as a play at position 10 of 10, is due now and counts as ordinary work.
void scheduleBound(KVL_ID id, uint64_t generation, int64_t due, int64_t now)
{
    device().thread.postAt(
        [id, generation] {
            onTimer(id, generation, [](Player& p, Playback& pb, std::vector<int>* events) {
                const int64_t at = device().thread.nowMs();
                // Settles the position at the old speed before either branch changes the player.
                rebase(p, pb, at);
                if (p.speed < 0) {
                    // Back at the start: on at normal speed from there.
                    moveTo(p, pb, 0, at);
                    p.speed = 1;
                } else {
                    p.state = PlayerStopped;
                }
                replan(p, pb, at);
                events->push_back(1);
            });
        },
        due, due > now);
}

void replan(Player& p, Playback& pb, int64_t now)
{
    // Raised even when the player is not playing, since this is what retires its earlier timers.
    const uint64_t generation = ++pb.generation;
    if (p.state != PlayerPlaying)
        return;
    // Callers set originMs to now first, through rebase() or moveTo(), so the first tick comes a
    // full interval after the change.
    scheduleTick(p.id, generation, pb.originMs + kTickMs);
    if (const std::optional<int64_t> bound = boundAt(p, pb))
        scheduleBound(p.id, generation, *bound, now);
}

void fire(const Player& p, int event)
{
    postEvent(p.id, event, p.id);
}

void leaveGroup(Player& p, Playback& pb)
{
    if (pb.group.empty())
        return;
    // The record keeps the address of the group just left, with state 0.
    copyText(p.multicast.ip_port, pb.group);
    p.multicast.state = 0;
    pb.group.clear();
    fire(p, 11);
}

bool isReal(const Playback& pb)
{
    return pb.realSession != 0;
}

// Where a real pipeline stands, taken as the player's position.
void followPipeline(Player& p, Playback& pb)
{
    if (const std::optional<int64_t> ms = realPositionMs(p.id)) {
        p.position = *ms / 1000;
        pb.fractionMs = *ms % 1000;
    }
}

// The pipeline goes; the player keeps where it stood.
void endReal(Player& p, Playback& pb)
{
    if (!isReal(pb))
        return;
    followPipeline(p, pb);
    realClose(p.id);
    pb.realSession = 0;
    pb.originMs = device().thread.nowMs();
}

// Runs body on the player whose real session this still is.
template <typename Body>
void onRealSession(KVL_ID id, uint64_t session, Body&& body)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    Player* p = d.state.player(id);
    const auto it = d.state.playback.find(id);
    if (p && it != d.state.playback.end() && it->second.realSession == session)
        body(*p, it->second);
}

void takeDuration(Player& p, int64_t durationMs)
{
    if (durationMs > 0)
        p.duration = durationMs / 1000;
}

} // namespace

int64_t positionNow(State& s, const Player& p)
{
    Playback& pb = s.playback[p.id];
    if (isReal(pb))
        return realPositionMs(p.id).value_or(p.position * 1000) / 1000;
    return positionAt(p, pb, device().thread.nowMs());
}

bool inSession(const Player& p)
{
    return p.state == PlayerPlaying || p.state == PlayerPaused;
}

void startPlaying(State& s, Player& p, const std::string& source, int64_t pos, int64_t duration, double fps,
                  const std::string& group, const std::string& uri)
{
    Playback& pb = s.playback[p.id];
    const int64_t now = device().thread.nowMs();
    endReal(p, pb);
    leaveGroup(p, pb);
    p.source = source;
    p.state = PlayerPlaying;
    moveTo(p, pb, pos > 0 ? pos : 0, now);
    p.duration = duration > 0 ? duration : 0;
    p.fps = fps > 0 ? fps : 0;
    p.speed = 1;
    if (!group.empty()) {
        copyText(p.multicast.ip_port, group);
        p.multicast.state = 1;
        pb.group = group;
        fire(p, 11);
    }
    if (!uri.empty()) {
        p.state = PlayerIdle;
        ++pb.generation; // the clock's timers of an earlier source do nothing
        pb.realSession = s.nextRealSession++;
        realOpen(p.id, pb.realSession, uri, p.position, p.volume, p.mute, p.subtitlesVisible != 0);
        return;
    }
    // Fired before the timers are planned: a play at the end reports playing, then stopped.
    fire(p, 1);
    replan(p, pb, now);
}

void failPlaying(State& s, Player& p, const std::string& source, int64_t duration, int event, int afterMs)
{
    Playback& pb = s.playback[p.id];
    const int64_t now = device().thread.nowMs();
    endReal(p, pb);
    leaveGroup(p, pb);
    p.source = source;
    p.state = PlayerStopped;
    moveTo(p, pb, 0, now);
    p.duration = duration > 0 ? duration : 0;
    p.speed = 1;
    replan(p, pb, now);
    postEvent(p.id, event, p.id, std::chrono::milliseconds(afterMs));
}

void changeState(State& s, Player& p, int state)
{
    Playback& pb = s.playback[p.id];
    const int64_t now = device().thread.nowMs();
    if (isReal(pb)) {
        const bool changed = p.state != state;
        followPipeline(p, pb);
        if (state == PlayerStopped) {
            endReal(p, pb);
            leaveGroup(p, pb);
        } else {
            realPause(p.id, state == PlayerPaused);
        }
        p.state = state;
        if (changed)
            fire(p, 1);
        return;
    }
    rebase(p, pb, now);
    const bool changed = p.state != state;
    p.state = state;
    if (state == PlayerStopped)
        leaveGroup(p, pb);
    if (changed)
        fire(p, 1);
    replan(p, pb, now);
}

void seek(State& s, Player& p, int64_t pos)
{
    Playback& pb = s.playback[p.id];
    const int64_t now = device().thread.nowMs();
    moveTo(p, pb, pos, now);
    if (isReal(pb))
        realSeek(p.id, pos);
    if (inSession(p))
        fire(p, 3);
    if (!isReal(pb))
        replan(p, pb, now);
}

void changeSpeed(State& s, Player& p, int speed)
{
    Playback& pb = s.playback[p.id];
    const int64_t now = device().thread.nowMs();
    if (isReal(pb)) {
        p.speed = speed;
        realRate(p.id, speed);
        return;
    }
    rebase(p, pb, now);
    p.speed = speed;
    replan(p, pb, now);
}

void forgetPlayback(State& s, KVL_ID id)
{
    const auto it = s.playback.find(id);
    if (it != s.playback.end() && isReal(it->second))
        realClose(id);
    s.playback.erase(id);
}

void soundChanged(State& s, const Player& p)
{
    if (isReal(s.playback[p.id]))
        realSound(p.id, p.volume, p.mute);
}

void subtitlesShown(State& s, const Player& p)
{
    if (isReal(s.playback[p.id]))
        realSubtitles(p.id, p.subtitlesVisible != 0);
}

void trackChosen(State& s, const Player& p, TrackKind kind, int pid)
{
    if (isReal(s.playback[p.id]))
        realSelect(p.id, kind, pid);
}

void realStarted(KVL_ID id, uint64_t session, const RealTracks& tracks, int64_t durationMs)
{
    onRealSession(id, session, [&](Player& p, Playback&) {
        p.videoTracks = tracks.video;
        p.audioTracks = tracks.audio;
        p.subtitleTracks = tracks.subtitle;
        p.teletextTracks.clear();
        p.videoPid = tracks.videoPid;
        p.audioPid = tracks.audioPid;
        p.subtitlePid = -1;
        p.teletextPid = -1;
        takeDuration(p, durationMs);
        if (p.state == PlayerIdle) {
            p.state = PlayerPlaying;
            fire(p, 1);
        }
    });
}

void realTick(KVL_ID id, uint64_t session, int64_t positionMs, int64_t durationMs)
{
    onRealSession(id, session, [&](Player& p, Playback& pb) {
        p.position = positionMs / 1000;
        pb.fractionMs = positionMs % 1000;
        takeDuration(p, durationMs);
        if (p.state == PlayerPlaying)
            fire(p, 3);
    });
}

void realEnded(KVL_ID id, uint64_t session)
{
    onRealSession(id, session, [&](Player& p, Playback& pb) {
        pb.realSession = 0;
        p.position = p.duration;
        pb.fractionMs = 0;
        leaveGroup(p, pb);
        p.state = PlayerStopped;
        fire(p, 1);
    });
}

void realFailed(KVL_ID id, uint64_t session)
{
    onRealSession(id, session, [&](Player& p, Playback& pb) {
        pb.realSession = 0;
        leaveGroup(p, pb);
        // Reported even when the player had not left Stopped: the page learns it failed.
        p.state = PlayerStopped;
        fire(p, 1);
    });
}

std::string multicastGroup(const char* url)
{
    if (!url || (strncasecmp(url, "udp://", 6) != 0 && strncasecmp(url, "rtp://", 6) != 0))
        return {};
    std::string address(url + 6);
    if (!address.empty() && address.front() == '@')
        address.erase(0, 1);
    if (const size_t end = address.find_first_of("/?"); end != std::string::npos)
        address.resize(end);
    const std::string host = address.substr(0, address.rfind(':'));
    in_addr ip = {};
    if (inet_pton(AF_INET, host.c_str(), &ip) != 1)
        return {};
    // 224.0.0.0/4: only a group address is joined.
    if ((ntohl(ip.s_addr) >> 28) != 0xE || address.size() >= sizeof(KVL_MulticastEvent::ip_port))
        return {};
    return address;
}

} // namespace kvlemu::detail
