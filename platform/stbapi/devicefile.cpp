// The device file: JSON whose keys are all optional and whose every key is checked,
// so that a typo cannot pass silently.

#include "devicefile.h"

#include "device.h"
#include "repeatedkeys.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace kvlemu::detail {

namespace {

std::string typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "a boolean";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a string";
    case QJsonValue::Array: return "an array";
    case QJsonValue::Object: return "an object";
    case QJsonValue::Undefined: break;
    }
    return "nothing";
}

std::string quoted(const std::string& key)
{
    return "\"" + key + "\"";
}

std::string member(const std::string& path, const QString& key)
{
    return path.empty() ? key.toStdString() : path + "." + key.toStdString();
}

std::string element(const std::string& path, int index)
{
    return path + "[" + std::to_string(index) + "]";
}

class Reader
{
public:
    Reader(std::string label, std::string* error) : label_(std::move(label)), error_(error) {}

    bool fail(const std::string& key, const std::string& problem)
    {
        if (error_)
            *error_ = label_ + ": key " + quoted(key) + ": " + problem;
        return false;
    }

    bool failFile(const std::string& problem)
    {
        if (error_)
            *error_ = label_ + ": " + problem;
        return false;
    }

    bool onlyKeys(const QJsonObject& object, const std::string& path,
                  std::initializer_list<const char*> allowed)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string name = it.key().toStdString();
            const bool known = std::any_of(allowed.begin(), allowed.end(),
                                           [&](const char* a) { return name == a; });
            if (!known)
                return failFile("unknown key " + quoted(member(path, it.key())));
        }
        return true;
    }

    bool object(const QJsonValue& value, const std::string& key, QJsonObject* out)
    {
        if (!value.isObject())
            return fail(key, "expected an object, found " + typeName(value));
        *out = value.toObject();
        return true;
    }

    bool array(const QJsonValue& value, const std::string& key, QJsonArray* out)
    {
        if (!value.isArray())
            return fail(key, "expected an array, found " + typeName(value));
        *out = value.toArray();
        return true;
    }

    bool integer(const QJsonValue& value, const std::string& key, int64_t* out, int64_t low,
                 int64_t high)
    {
        if (!value.isDouble())
            return fail(key, "expected an integer, found " + typeName(value));
        const double number = value.toDouble();
        if (std::floor(number) != number)
            return fail(key, "expected an integer, found " + shortestDouble(number));
        if (number < double(low) || number > double(high))
            return fail(key, shortestDouble(number) + " is out of range " + std::to_string(low)
                                 + ".." + std::to_string(high));
        *out = static_cast<int64_t>(number);
        return true;
    }

    bool integer(const QJsonValue& value, const std::string& key, int* out,
                 int low = std::numeric_limits<int32_t>::min(),
                 int high = std::numeric_limits<int32_t>::max())
    {
        int64_t wide = 0;
        if (!integer(value, key, &wide, low, high))
            return false;
        *out = static_cast<int>(wide);
        return true;
    }

    bool boolean(const QJsonValue& value, const std::string& key, bool* out)
    {
        if (!value.isBool())
            return fail(key, "expected true or false, found " + typeName(value));
        *out = value.toBool();
        return true;
    }

    // Text that must fit a field of maxBytes with its terminating NUL.
    bool text(const QJsonValue& value, const std::string& key, std::string* out, size_t maxBytes)
    {
        if (!value.isString())
            return fail(key, "expected a string, found " + typeName(value));
        *out = value.toString().toStdString();
        if (out->size() >= maxBytes)
            return fail(key, "longer than " + std::to_string(maxBytes - 1) + " bytes");
        return true;
    }

    bool nullableText(const QJsonValue& value, const std::string& key,
                      std::optional<std::string>* out)
    {
        if (value.isNull()) {
            out->reset();
            return true;
        }
        if (!value.isString())
            return fail(key, "expected a string or null, found " + typeName(value));
        *out = value.toString().toStdString();
        return true;
    }

private:
    std::string label_;
    std::string* error_;
};

bool readTracks(Reader& r, const QJsonValue& value, const std::string& key,
                std::vector<KVL_TrackInfo>* tracks)
{
    QJsonArray array;
    if (!r.array(value, key, &array))
        return false;
    for (int i = 0; i < array.size(); ++i) {
        const std::string path = element(key, i);
        QJsonObject object;
        if (!r.object(array.at(i), path, &object)
            || !r.onlyKeys(object, path, {"id", "descr", "supported", "encoding"}))
            return false;
        KVL_TrackInfo track = {};
        track.supported = 1;
        std::string descr;
        if ((object.contains("id") && !r.integer(object["id"], member(path, "id"), &track.id))
            || (object.contains("descr")
                && !r.text(object["descr"], member(path, "descr"), &descr, sizeof track.descr))
            || (object.contains("supported")
                && !r.integer(object["supported"], member(path, "supported"), &track.supported))
            || (object.contains("encoding")
                && !r.integer(object["encoding"], member(path, "encoding"), &track.encoding)))
            return false;
        copyText(track.descr, descr);
        tracks->push_back(track);
    }
    return true;
}

bool readGraphics(Reader& r, const QJsonValue& value, DeviceFile* file)
{
    QJsonObject object;
    if (!r.object(value, "graphics", &object)
        || !r.onlyKeys(object, "graphics", {"x", "y", "width", "height", "alpha", "visible"}))
        return false;
    struct Field
    {
        const char* name;
        int low;
        int high;
        void (*apply)(State&, int);
    };
    static const Field fields[] = {
        {"x", INT32_MIN, INT32_MAX, [](State& s, int v) { s.graphicsViewport.x = v; }},
        {"y", INT32_MIN, INT32_MAX, [](State& s, int v) { s.graphicsViewport.y = v; }},
        {"width", 0, INT32_MAX, [](State& s, int v) { s.graphicsViewport.width = v; }},
        {"height", 0, INT32_MAX, [](State& s, int v) { s.graphicsViewport.height = v; }},
        {"alpha", 0, 255, [](State& s, int v) { s.graphicsAlpha = v; }},
        {"visible", INT32_MIN, INT32_MAX, [](State& s, int v) { s.graphicsVisible = v != 0; }},
    };
    for (const Field& f : fields) {
        if (!object.contains(f.name))
            continue;
        int v = 0;
        if (!r.integer(object[f.name], member("graphics", f.name), &v, f.low, f.high))
            return false;
        file->changes.push_back([apply = f.apply, v](State& s) { apply(s, v); });
    }
    return true;
}

bool readChromaKey(Reader& r, const QJsonValue& value, DeviceFile* file)
{
    QJsonObject object;
    if (!r.object(value, "chromaKey", &object) || !r.onlyKeys(object, "chromaKey", {"r", "g", "b"}))
        return false;
    std::optional<int> channel[3];
    const char* names[3] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
        if (!object.contains(names[i]))
            continue;
        int v = 0;
        if (!r.integer(object[names[i]], member("chromaKey", names[i]), &v, 0, 255))
            return false;
        channel[i] = v;
    }
    file->changes.push_back([red = channel[0], green = channel[1], blue = channel[2]](State& s) {
        s.chromaKey.r = static_cast<uint8_t>(red.value_or(s.chromaKey.r));
        s.chromaKey.g = static_cast<uint8_t>(green.value_or(s.chromaKey.g));
        s.chromaKey.b = static_cast<uint8_t>(blue.value_or(s.chromaKey.b));
    });
    return true;
}

bool readPlayerDefaults(Reader& r, const QJsonValue& value, DeviceFile* file)
{
    const std::string key = "playerDefaults";
    QJsonObject object;
    if (!r.object(value, key, &object)
        || !r.onlyKeys(object, key,
                       {"volume", "mute", "videoTracks", "audioTracks", "subtitleTracks",
                        "teletextTracks", "multicast"}))
        return false;
    if (object.contains("volume")) {
        int v = 0;
        if (!r.integer(object["volume"], member(key, "volume"), &v, 0, 100))
            return false;
        file->changes.push_back([v](State& s) { s.playerDefaults.volume = v; });
    }
    if (object.contains("mute")) {
        int v = 0;
        if (!r.integer(object["mute"], member(key, "mute"), &v))
            return false;
        file->changes.push_back([v](State& s) { s.playerDefaults.mute = v != 0; });
    }
    using TrackList = std::vector<KVL_TrackInfo> PlayerDefaults::*;
    const std::pair<const char*, TrackList> lists[] = {
        {"videoTracks", &PlayerDefaults::videoTracks},
        {"audioTracks", &PlayerDefaults::audioTracks},
        {"subtitleTracks", &PlayerDefaults::subtitleTracks},
        {"teletextTracks", &PlayerDefaults::teletextTracks},
    };
    for (const auto& [name, list] : lists) {
        if (!object.contains(name))
            continue;
        std::vector<KVL_TrackInfo> tracks;
        if (!readTracks(r, object[name], member(key, name), &tracks))
            return false;
        file->changes.push_back(
            [list = list, tracks](State& s) { s.playerDefaults.*list = tracks; });
    }
    if (object.contains("multicast")) {
        const std::string path = member(key, "multicast");
        QJsonObject multicast;
        if (!r.object(object["multicast"], path, &multicast)
            || !r.onlyKeys(multicast, path, {"ip_port", "state"}))
            return false;
        KVL_MulticastEvent event = {};
        std::string ipPort;
        if ((multicast.contains("ip_port")
             && !r.text(multicast["ip_port"], member(path, "ip_port"), &ipPort,
                        sizeof event.ip_port))
            || (multicast.contains("state")
                && !r.integer(multicast["state"], member(path, "state"), &event.state)))
            return false;
        copyText(event.ip_port, ipPort);
        file->changes.push_back([event](State& s) { s.playerDefaults.multicast = event; });
    }
    return true;
}

bool readRecordings(Reader& r, const QJsonValue& value, DeviceFile* file)
{
    QJsonArray array;
    if (!r.array(value, "recordings", &array))
        return false;
    std::vector<KVL_RecordInfo> records;
    std::set<KVL_ID> ids;
    for (int i = 0; i < array.size(); ++i) {
        const std::string path = element("recordings", i);
        QJsonObject object;
        if (!r.object(array.at(i), path, &object)
            || !r.onlyKeys(object, path, {"id", "addr", "duration", "file", "start", "state"}))
            return false;
        KVL_RecordInfo record = {};
        record.id = -1;
        std::string addr;
        std::string fileName;
        int64_t start = 0;
        if ((object.contains("id")
             && !r.integer(object["id"], member(path, "id"), &record.id, 1, INT32_MAX))
            || (object.contains("addr")
                && !r.text(object["addr"], member(path, "addr"), &addr, sizeof record.addr))
            || (object.contains("duration")
                && !r.integer(object["duration"], member(path, "duration"), &record.duration, 0,
                              INT32_MAX))
            || (object.contains("file")
                && !r.text(object["file"], member(path, "file"), &fileName, sizeof record.file))
            || (object.contains("start")
                && !r.integer(object["start"], member(path, "start"), &start, 0, UINT32_MAX))
            || (object.contains("state")
                && !r.integer(object["state"], member(path, "state"), &record.state)))
            return false;
        if (record.id != -1 && !ids.insert(record.id).second)
            return r.fail(member(path, "id"), std::to_string(record.id) + " is used twice");
        copyText(record.addr, addr);
        copyText(record.file, fileName);
        record.start = static_cast<uint32_t>(start);
        records.push_back(record);
    }
    // Recordings without an id get the next free ones, in file order; ids end at INT32_MAX.
    int64_t next = ids.empty() ? 1 : int64_t(*ids.rbegin()) + 1;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].id != -1)
            continue;
        if (next > INT32_MAX)
            return r.fail(element("recordings", int(i)),
                          "needs an id and none is left above " + std::to_string(*ids.rbegin()));
        records[i].id = static_cast<KVL_ID>(next++);
    }
    file->changes.push_back([records, next](State& s) {
        s.recordings.clear();
        s.recordingPlans.clear();
        for (const KVL_RecordInfo& record : records)
            s.recordings.push_back(std::make_unique<KVL_RecordInfo>(record));
        s.nextRecordingId = static_cast<KVL_ID>(std::min<int64_t>(next, INT32_MAX));
    });
    return true;
}

bool readSources(Reader& r, const QJsonValue& value, DeviceFile* file)
{
    QJsonObject object;
    if (!r.object(value, "sources", &object))
        return false;
    std::map<std::string, SourceOutcome> sources;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string path = member("sources", it.key());
        if (it.key().isEmpty())
            return r.fail(path, "a source needs its URL or path");
        QJsonObject entry;
        if (!r.object(it.value(), path, &entry)
            || !r.onlyKeys(entry, path,
                           {"duration", "videoTracks", "audioTracks", "subtitleTracks",
                            "teletextTracks", "fails"}))
            return false;
        SourceOutcome outcome;
        if (entry.contains("duration")) {
            int64_t duration = 0;
            if (!r.integer(entry["duration"], member(path, "duration"), &duration, 0,
                           int64_t(1) << 53))
                return false;
            outcome.duration = duration;
        }
        using TrackList = std::optional<std::vector<KVL_TrackInfo>> SourceOutcome::*;
        const std::pair<const char*, TrackList> lists[] = {
            {"videoTracks", &SourceOutcome::videoTracks},
            {"audioTracks", &SourceOutcome::audioTracks},
            {"subtitleTracks", &SourceOutcome::subtitleTracks},
            {"teletextTracks", &SourceOutcome::teletextTracks},
        };
        for (const auto& [name, list] : lists) {
            if (!entry.contains(name))
                continue;
            std::vector<KVL_TrackInfo> tracks;
            if (!readTracks(r, entry[name], member(path, name), &tracks))
                return false;
            outcome.*list = tracks;
        }
        if (entry.contains("fails")) {
            const std::string failPath = member(path, "fails");
            QJsonObject fails;
            if (!r.object(entry["fails"], failPath, &fails)
                || !r.onlyKeys(fails, failPath, {"event", "afterMs"})
                || (fails.contains("event")
                    && !r.integer(fails["event"], member(failPath, "event"), &outcome.failEvent))
                || (fails.contains("afterMs")
                    && !r.integer(fails["afterMs"], member(failPath, "afterMs"),
                                  &outcome.failAfterMs, 0)))
                return false;
            outcome.fails = true;
        }
        sources[it.key().toStdString()] = outcome;
    }
    file->changes.push_back([sources](State& s) { s.sources = sources; });
    return true;
}

bool readResults(Reader& r, const QJsonValue& value, DeviceFile* file)
{
    QJsonObject object;
    if (!r.object(value, "results", &object))
        return false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string name = it.key().toStdString();
        const std::string key = member("results", it.key());
        if (!isForceableFunction(name))
            return r.fail(key, "no library function of that name returns a number");
        int result = 0;
        if (!r.integer(it.value(), key, &result))
            return false;
        file->changes.push_back([name, result](State& s) { s.forcedResults[name] = result; });
    }
    return true;
}

bool readEvents(Reader& r, const QJsonValue& value, DeviceFile* file)
{
    QJsonArray array;
    if (!r.array(value, "events", &array))
        return false;
    for (int i = 0; i < array.size(); ++i) {
        const std::string path = element("events", i);
        QJsonObject object;
        if (!r.object(array.at(i), path, &object)
            || !r.onlyKeys(object, path, {"afterMs", "id", "event", "value", "records"}))
            return false;
        TimedEvent event;
        if ((object.contains("afterMs")
             && !r.integer(object["afterMs"], member(path, "afterMs"), &event.afterMs, 0))
            || (object.contains("records")
                && !r.boolean(object["records"], member(path, "records"), &event.records))
            || (object.contains("id") && !r.integer(object["id"], member(path, "id"), &event.id))
            || (object.contains("event")
                && !r.integer(object["event"], member(path, "event"), &event.event))
            || (object.contains("value")
                && !r.integer(object["value"], member(path, "value"), &event.value)))
            return false;
        const bool addressed = object.contains("id") || object.contains("event");
        if (event.records && addressed)
            return r.fail(path, "a records event takes no \"id\" or \"event\"");
        if (!event.records && !(object.contains("id") && object.contains("event")))
            return r.fail(path, "needs \"id\" and \"event\" (or \"records\": true)");
        file->events.push_back(event);
    }
    return true;
}

bool readTopLevel(Reader& r, const QJsonObject& top, DeviceFile* file)
{
    if (!r.onlyKeys(top, "",
                    {"model", "firmware", "serial", "bootParams", "hdmiState", "graphics",
                     "chromaKey", "order", "playerDefaults", "playerLimit", "sources", "recordings",
                     "results", "events"}))
        return false;

    using Text = std::optional<std::string> State::*;
    const std::pair<const char*, Text> texts[] = {
        {"model", &State::model}, {"firmware", &State::firmware}, {"serial", &State::serial}};
    for (const auto& [name, text] : texts) {
        if (!top.contains(name))
            continue;
        std::optional<std::string> v;
        if (!r.nullableText(top[name], name, &v))
            return false;
        file->changes.push_back([text = text, v](State& s) { s.*text = v; });
    }

    if (top.contains("bootParams")) {
        QJsonObject object;
        if (!r.object(top["bootParams"], "bootParams", &object))
            return false;
        std::map<std::string, std::string> params;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string key = member("bootParams", it.key());
            if (it.key().isEmpty())
                return r.fail(key, "a boot parameter needs a name");
            if (!r.text(it.value(), key, &params[it.key().toStdString()],
                        KVL_BOOT_PARAM_VALUE_SIZE))
                return false;
        }
        file->changes.push_back([params](State& s) { s.bootParams = params; });
    }

    if (top.contains("hdmiState")) {
        int v = 0;
        if (!r.integer(top["hdmiState"], "hdmiState", &v))
            return false;
        file->changes.push_back([v](State& s) { s.hdmiState = v; });
    }

    if (top.contains("playerLimit")) {
        int v = 0;
        if (!r.integer(top["playerLimit"], "playerLimit", &v, 0))
            return false;
        file->changes.push_back([v](State& s) { s.playerLimit = v; });
    }

    if (top.contains("order")) {
        QJsonArray array;
        if (!r.array(top["order"], "order", &array))
            return false;
        std::vector<int> order;
        for (int i = 0; i < array.size(); ++i) {
            int v = 0;
            if (!r.integer(array.at(i), element("order", i), &v))
                return false;
            order.push_back(v);
        }
        file->changes.push_back([order](State& s) { s.order = order; });
    }

    return (!top.contains("graphics") || readGraphics(r, top["graphics"], file))
        && (!top.contains("chromaKey") || readChromaKey(r, top["chromaKey"], file))
        && (!top.contains("playerDefaults") || readPlayerDefaults(r, top["playerDefaults"], file))
        && (!top.contains("sources") || readSources(r, top["sources"], file))
        && (!top.contains("recordings") || readRecordings(r, top["recordings"], file))
        && (!top.contains("results") || readResults(r, top["results"], file))
        && (!top.contains("events") || readEvents(r, top["events"], file));
}

} // namespace

bool parseDeviceFile(const QByteArray& json, const std::string& label, DeviceFile* file,
                     std::string* error)
{
    Reader r(label, error);
    // Qt keeps the last of a repeated key without a word, which hides an edit that
    // went wrong; its parser also leaks on that path.
    if (const std::optional<std::string> repeated = repeatedKey(json))
        return r.fail(*repeated, "given twice");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return r.failFile("not valid JSON: " + parseError.errorString().toStdString()
                          + " at offset " + std::to_string(parseError.offset));
    if (!document.isObject())
        return r.failFile("expected an object at the top level, found "
                          + std::string(document.isArray() ? "an array" : "nothing"));
    DeviceFile parsed;
    if (!readTopLevel(r, document.object(), &parsed))
        return false;
    *file = std::move(parsed);
    return true;
}

} // namespace kvlemu::detail
