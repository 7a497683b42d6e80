// Each key of the device file is named once, in a table that says how its value is read
// and where it goes. A reader checks its value whole and reports the first problem.

#include "devicefile.h"

#include "device.h"
#include "realmedia.h"
#include "repeatedkeys.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace kvlemu::detail {

namespace {

std::string typeName(const QJsonValue& value)
{
    static const char* const names[] = {"null", "a boolean", "a number", "a string", "an array", "an object"};
    return value.isUndefined() ? "nothing" : names[value.type()];
}

std::string member(const std::string& path, const QString& key)
{
    return path.empty() ? key.toStdString() : path + "." + key.toStdString();
}

// The same for a key of a table, without a trip through QString per field read.
std::string member(const std::string& path, const char* key)
{
    return path.empty() ? std::string(key) : path + "." + key;
}

std::string element(const std::string& path, int index)
{
    return path + "[" + std::to_string(index) + "]";
}

// Keeps the first problem as "LABEL: PROBLEM"; without an error text to fill it only
// says whether there was one.
struct Reader
{
    std::string label;
    std::string* error;

    bool failFile(const std::string& problem)
    {
        if (error)
            *error = label + ": " + problem;
        return false;
    }

    bool fail(const std::string& key, const std::string& problem)
    {
        return failFile("key \"" + key + "\": " + problem);
    }

    bool expected(const std::string& key, const std::string& what, const QJsonValue& value)
    {
        return fail(key, "expected " + what + ", found " + typeName(value));
    }
};

// Each reader below reads a JSON value at a path into a field: (r, value, path, field).

// A whole number from low to high, into a number field or an optional one.
auto integer(int64_t low = INT32_MIN, int64_t high = INT32_MAX)
{
    return [low, high](Reader& r, const QJsonValue& value, const std::string& path, auto& out) {
        if (!value.isDouble())
            return r.expected(path, "an integer", value);
        const double number = value.toDouble();
        if (std::floor(number) != number)
            return r.fail(path, "expected an integer, found " + shortestDouble(number));
        if (number < double(low) || number > double(high))
            return r.fail(
                path, shortestDouble(number) + " is out of range " + std::to_string(low) + ".." + std::to_string(high));
        out = static_cast<std::remove_reference_t<decltype(out)>>(static_cast<int64_t>(number));
        return true;
    };
}

// Any whole number, kept as 1 or 0.
auto flag()
{
    return [](Reader& r, const QJsonValue& value, const std::string& path, int& out) {
        int64_t number = 0;
        if (!integer()(r, value, path, number))
            return false;
        out = number != 0;
        return true;
    };
}

// Text that fits its fixed field with the terminating NUL, or a string of maxBytes.
auto text(size_t maxBytes = 0)
{
    return [maxBytes](Reader& r, const QJsonValue& value, const std::string& path, auto& out) {
        constexpr bool field = std::is_array_v<std::remove_reference_t<decltype(out)>>;
        const size_t limit = field ? sizeof out : maxBytes;
        if (!value.isString())
            return r.expected(path, "a string", value);
        const std::string read = value.toString().toStdString();
        if (read.size() >= limit)
            return r.fail(path, "longer than " + std::to_string(limit - 1) + " bytes");
        if constexpr (field)
            copyText(out, read);
        else
            out = read;
        return true;
    };
}

auto textOrNull()
{
    return [](Reader& r, const QJsonValue& value, const std::string& path, std::optional<std::string>& out) {
        if (value.isNull())
            out.reset();
        else if (value.isString())
            out = value.toString().toStdString();
        else
            return r.expected(path, "a string or null", value);
        return true;
    };
}

auto boolean()
{
    return [](Reader& r, const QJsonValue& value, const std::string& path, bool& out) {
        if (!value.isBool())
            return r.expected(path, "true or false", value);
        out = value.toBool();
        return true;
    };
}

// One key of an object: its name and how its value is read into the object's target,
// or into the field that slot (a member pointer or a function) picks of it.
template <typename T>
struct Key
{
    using Read = std::function<bool(Reader&, const QJsonValue&, const std::string&, T&)>;

    Key(const char* name, Read read)
        : name(name)
        , read(std::move(read))
    {}
    template <typename Slot, typename ReadField>
    Key(const char* name, Slot slot, ReadField readField)
        : name(name)
        , read([slot, readField](Reader& r, const QJsonValue& value, const std::string& path, T& target) {
            return readField(r, value, path, std::invoke(slot, target));
        })
    {}

    const char* name;
    Read read;
};

// The field b of the field a.
template <typename A, typename B>
auto at(A a, B b)
{
    return [ a, b ](auto& target) -> auto&
    {
        return std::invoke(b, std::invoke(a, target));
    };
}

// An object of the keys given, read in their order over what the target holds; any
// other key is refused.
template <typename T>
auto object(std::vector<Key<T>> keys)
{
    return [keys = std::move(keys)](Reader& r, const QJsonValue& value, const std::string& path, T& target) {
        if (!value.isObject())
            return r.expected(path, "an object", value);
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const auto named = [&](const Key<T>& key) { return it.key() == QLatin1String(key.name); };
            if (std::none_of(keys.begin(), keys.end(), named))
                return r.failFile("unknown key \"" + member(path, it.key()) + "\"");
        }
        for (const Key<T>& key : keys) {
            const QJsonValue field = object.value(QLatin1String(key.name));
            if (!field.isUndefined() && !key.read(r, field, member(path, key.name), target))
                return false;
        }
        return true;
    };
}

// Read over prototype, so what the value leaves out is the prototype's, not the target's.
template <typename V, typename ReadValue>
auto fresh(V prototype, ReadValue readValue)
{
    return [=](Reader& r, const QJsonValue& value, const std::string& path, auto& out) {
        V read = prototype;
        if (!readValue(r, value, path, read))
            return false;
        out = std::move(read);
        return true;
    };
}

// An array that replaces the list; each element is read over prototype.
template <typename E, typename ReadElement>
auto arrayOf(E prototype, ReadElement readElement)
{
    return [=](Reader& r, const QJsonValue& value, const std::string& path, auto& out) {
        if (!value.isArray())
            return r.expected(path, "an array", value);
        const QJsonArray array = value.toArray();
        std::vector<E> items(size_t(array.size()), prototype);
        for (int i = 0; i < array.size(); ++i) {
            if (!readElement(r, array.at(i), element(path, i), items[size_t(i)]))
                return false;
        }
        out = std::move(items);
        return true;
    };
}

// An object of named entries that replaces the map; each entry is read over prototype,
// and a name that accepts refuses is refused with the text given.
template <typename V, typename ReadValue>
auto mapOf(V prototype, ReadValue readValue, bool (*accepts)(const std::string&), const char* refusal)
{
    return [=](Reader& r, const QJsonValue& value, const std::string& path, std::map<std::string, V>& out) {
        if (!value.isObject())
            return r.expected(path, "an object", value);
        const QJsonObject object = value.toObject();
        std::map<std::string, V> entries;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string name = it.key().toStdString();
            const std::string entryPath = member(path, it.key());
            if (!accepts(name))
                return r.fail(entryPath, refusal);
            if (!readValue(r, it.value(), entryPath, entries[name] = prototype))
                return false;
        }
        out = std::move(entries);
        return true;
    };
}

bool named(const std::string& name)
{
    return !name.empty();
}

auto tracks()
{
    return arrayOf(track(0, ""),
                   object<KVL_TrackInfo>({
                       {"id", &KVL_TrackInfo::id, integer()},
                       {"descr", &KVL_TrackInfo::descr, text()},
                       {"supported", &KVL_TrackInfo::supported, integer()},
                       {"encoding", &KVL_TrackInfo::encoding, integer()},
                   }));
}

// The box's recordings become the file's; one without an id gets the next free one, in
// file order, and ids end at INT32_MAX.
bool readRecordings(Reader& r, const QJsonValue& value, const std::string& path, State& s)
{
    const auto fields = object<KVL_RecordInfo>({
        {"id", &KVL_RecordInfo::id, integer(1)},
        {"addr", &KVL_RecordInfo::addr, text()},
        {"duration", &KVL_RecordInfo::duration, integer(0)},
        {"file", &KVL_RecordInfo::file, text()},
        {"start", &KVL_RecordInfo::start, integer(0, UINT32_MAX)},
        {"state", &KVL_RecordInfo::state, integer()},
    });
    std::set<KVL_ID> ids;
    const auto record = [&](Reader& r, const QJsonValue& value, const std::string& path, KVL_RecordInfo& info) {
        if (!fields(r, value, path, info))
            return false;
        if (info.id != -1 && !ids.insert(info.id).second)
            return r.fail(path + ".id", std::to_string(info.id) + " is used twice");
        return true;
    };
    KVL_RecordInfo unnumbered = {};
    unnumbered.id = -1;
    std::vector<KVL_RecordInfo> records;
    if (!arrayOf(unnumbered, record)(r, value, path, records))
        return false;
    int64_t next = ids.empty() ? 1 : int64_t(*ids.rbegin()) + 1;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].id != -1)
            continue;
        if (next > INT32_MAX)
            return r.fail(element(path, int(i)), "needs an id and none is left above " + std::to_string(*ids.rbegin()));
        records[i].id = static_cast<KVL_ID>(next++);
    }
    s.recordings.clear();
    s.recordingPlans.clear();
    for (const KVL_RecordInfo& info : records)
        s.recordings.push_back(std::make_unique<KVL_RecordInfo>(info));
    s.nextRecordingId = static_cast<KVL_ID>(std::min<int64_t>(next, INT32_MAX));
    return true;
}

// The file's forced results join those forced already.
bool readResults(Reader& r, const QJsonValue& value, const std::string& path, State& s)
{
    std::map<std::string, int> results;
    if (!mapOf(0, integer(), isForceableFunction, "no library function of that name returns a number")(r, value, path,
                                                                                                       results))
        return false;
    for (const auto& [name, result] : results)
        s.forcedResults[name] = result;
    return true;
}

bool readEvent(Reader& r, const QJsonValue& value, const std::string& path, TimedEvent& event)
{
    if (!object<TimedEvent>({
            {"afterMs", &TimedEvent::afterMs, integer(0)},
            {"records", &TimedEvent::records, boolean()},
            {"id", &TimedEvent::id, integer()},
            {"event", &TimedEvent::event, integer()},
            {"value", &TimedEvent::value, integer()},
        })(r, value, path, event))
        return false;
    if (event.records && (event.id || event.event))
        return r.fail(path, "a records event takes no \"id\" or \"event\"");
    if (!event.records && !(event.id && event.event))
        return r.fail(path, "needs \"id\" and \"event\" (or \"records\": true)");
    return true;
}

// "clock" or "real"; real only where this library can play it.
bool readMedia(Reader& r, const QJsonValue& value, const std::string& path, State& s)
{
    std::string mode;
    if (!text(16)(r, value, path, mode))
        return false;
    if (mode == "clock") {
        s.media = MediaMode::Clock;
        return true;
    }
    if (mode != "real")
        return r.fail(path, "expected \"clock\" or \"real\", found \"" + mode + "\"");
    std::string why;
    if (!realMediaReady(&why))
        return r.fail(path, "no real playback here: " + why);
    s.media = MediaMode::Real;
    return true;
}

bool readTopLevel(Reader& r, const QJsonObject& top, State& s, std::vector<TimedEvent>& events)
{
    using Failure = SourceOutcome::Failure;
    const auto readEvents = [&events](Reader& r, const QJsonValue& value, const std::string& path, State&) {
        return arrayOf(TimedEvent(), readEvent)(r, value, path, events);
    };
    return object<State>({
        {"model", &State::model, textOrNull()},
        {"firmware", &State::firmware, textOrNull()},
        {"serial", &State::serial, textOrNull()},
        {"bootParams", &State::bootParams,
         mapOf(std::string(), text(KVL_BOOT_PARAM_VALUE_SIZE), named, "a boot parameter needs a name")},
        {"hdmiState", &State::hdmiState, integer()},
        {"media", readMedia},
        {"playerLimit", &State::playerLimit, integer(0)},
        {"order", &State::order, arrayOf(0, integer())},
        {"graphics",
         object<State>({
             {"x", at(&State::graphicsViewport, &KVL_Rect::x), integer()},
             {"y", at(&State::graphicsViewport, &KVL_Rect::y), integer()},
             {"width", at(&State::graphicsViewport, &KVL_Rect::width), integer(0)},
             {"height", at(&State::graphicsViewport, &KVL_Rect::height), integer(0)},
             {"alpha", &State::graphicsAlpha, integer(0, 255)},
             {"visible", &State::graphicsVisible, flag()},
         })},
        {"chromaKey", &State::chromaKey,
         object<KVL_ChromaKey>({{"r", &KVL_ChromaKey::r, integer(0, 255)},
                                {"g", &KVL_ChromaKey::g, integer(0, 255)},
                                {"b", &KVL_ChromaKey::b, integer(0, 255)}})},
        {"playerDefaults", &State::playerDefaults,
         object<Player>({
             {"volume", &Player::volume, integer(0, 100)},
             {"mute", &Player::mute, flag()},
             {"videoTracks", &Player::videoTracks, tracks()},
             {"audioTracks", &Player::audioTracks, tracks()},
             {"subtitleTracks", &Player::subtitleTracks, tracks()},
             {"teletextTracks", &Player::teletextTracks, tracks()},
             {"multicast", &Player::multicast,
              fresh(KVL_MulticastEvent(),
                    object<KVL_MulticastEvent>({{"ip_port", &KVL_MulticastEvent::ip_port, text()},
                                                {"state", &KVL_MulticastEvent::state, integer()}}))},
         })},
        {"sources", &State::sources,
         mapOf(SourceOutcome(),
               object<SourceOutcome>({
                   {"duration", &SourceOutcome::duration, integer(0, int64_t(1) << 53)},
                   {"videoTracks", &SourceOutcome::videoTracks, tracks()},
                   {"audioTracks", &SourceOutcome::audioTracks, tracks()},
                   {"subtitleTracks", &SourceOutcome::subtitleTracks, tracks()},
                   {"teletextTracks", &SourceOutcome::teletextTracks, tracks()},
                   {"fails", &SourceOutcome::failure,
                    fresh(Failure(),
                          object<Failure>(
                              {{"event", &Failure::event, integer()}, {"afterMs", &Failure::afterMs, integer(0)}}))},
               }),
               named, "a source needs its URL or path")},
        {"recordings", readRecordings},
        {"results", readResults},
        {"events", readEvents},
    })(r, top, std::string(), s);
}

} // namespace

bool DeviceFile::read(const QByteArray& json, const std::string& label, std::string* error)
{
    Reader r{label, error};
    // Qt keeps the last of a repeated key without a word, which hides an edit that
    // went wrong; its parser also leaks on that path.
    if (const std::optional<std::string> repeated = repeatedKey(json))
        return r.fail(*repeated, "given twice");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return r.failFile("not valid JSON: " + parseError.errorString().toStdString() + " at offset "
                          + std::to_string(parseError.offset));
    if (!document.isObject())
        return r.failFile("expected an object at the top level, found "
                          + std::string(document.isArray() ? "an array" : "nothing"));
    // Read over a box of its own first: a file refused half-way changes nothing.
    State scratch;
    std::vector<TimedEvent> events;
    if (!readTopLevel(r, document.object(), scratch, events))
        return false;
    top_ = document.object();
    return true;
}

std::vector<TimedEvent> DeviceFile::applyTo(State& state) const
{
    Reader r{std::string(), nullptr};
    std::vector<TimedEvent> events;
    const bool applied = readTopLevel(r, top_, state, events);
    Q_ASSERT(applied); // as it was when read() checked it
    return events;
}

} // namespace kvlemu::detail
