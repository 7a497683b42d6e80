// TypeScript declarations of the objects the box publishes in every portal page, for
// editor completion and type checks: /// <reference path="stbapi.d.ts" />
// docs/portal-api.md describes each member, its results and failure values.

/** A signal of a published object; pages call its `connect` with a function. */
interface QtSignal<F> {
    connect(f: F): void;
    disconnect(f: F): void;
}

/** The answer of a failed call: code is a number or a text, as the reference says. */
interface FailureMap {
    status: "FAIL";
    message: string;
    code: number | string;
}

interface Track {
    id: number;
    descr: string;
    supported: number;
}

interface SubtitleTrack extends Track {
    encoding: number;
}

interface MulticastEvent {
    ip_port: string;
    state: "join" | "leave";
}

interface Rectangle {
    x: number;
    y: number;
    width: number;
    height: number;
}

interface GraphicsViewport extends Rectangle {
    status: "OK";
}

interface EventDescription {
    /** The event's value (a player id for player events). */
    id: number;
    /** The event code. */
    type: number;
}

interface ExecResult {
    status: "OK";
    exit: number;
    stdout: string[];
    stderr: string[];
    /** Present (true) only when the channel passed 1 MiB and the rest was dropped. */
    stdoutTruncated?: true;
    stderrTruncated?: true;
}

interface Recording {
    addr: string;
    duration: number;
    file: string;
    id: number;
    start: Date;
    state: number;
}

/** A Date, ISO 8601 local time text, or milliseconds since 1970. */
type StartTime = Date | string | number;

/** Called with (value, code) for every event; see "Events" in portal-api.md. */
type EventCallback = (value: number, code: number) => void;

/** What the box adds to StbMedia with a script in every page. */
interface StbMediaScript {
    /** Stores the function as eventCallback. */
    SetEventCallback(fun: EventCallback): void;
    /** The page's event handler; undefined on a new page. */
    eventCallback?: EventCallback;
}

/** Media players: create, play, steer and close them; track lists; sound and picture. */
interface StbMediaObject extends StbMediaScript {
    onEvent: string;
    jsCallback: QtSignal<(jsCode: string) => void>;
    CreatePlayer(): number;
    ClosePlayer(id: number): number;
    GetPlayersCount(): number;
    PlayFile(id: number, path: string, pos: number, duration: number, fps: number, subt: string): number;
    PlayStream(id: number, path: string): number;
    PlayHttp(id: number, path: string, opt: string): number;
    PlayRtsp(id: number, path: string, pos: number, mode: number): number;
    PlayMagnet(id: number, magnet: string, name: string, size: number, pos: number, duration: number, fps: number): number;
    Pause(id: number): number;
    Stop(id: number): number;
    Continue(id: number): number;
    NextFrame(id: number): number;
    SetPosition(id: number, pos: number): number;
    GetPosition(id: number): number;
    GetDuration(id: number): number;
    SetSpeed(id: number, speed: number): number;
    GetSpeed(id: number): number;
    GetVideoPid(id: number): number;
    GetVideoTrackList(id: number): Track[] | FailureMap;
    SetAudioPid(id: number, pid: number): number;
    GetAudioPid(id: number): number;
    GetAudioTrackList(id: number): Track[] | FailureMap;
    SetSubtitlePid(id: number, pid: number): number;
    GetSubtitlePid(id: number): number;
    GetSubtitleTrackList(id: number): SubtitleTrack[] | FailureMap;
    SetSubtitlesVisible(id: number, visibility: number): number;
    IsSubtitlesVisible(playerInstance: number): number;
    SetVolume(id: number, vol: number): number;
    GetVolume(id: number): number;
    IsMute(id: number): number;
    SetMute(id: number, mute: number): number;
    GetZoom(id: number): number;
    SetZoom(id: number, zoom: number): number;
    GetFps(id: number): number;
    SetPlayerViewPort(id: number, x: number, y: number, w: number, h: number): number;
    GetPlayerViewPort(id: number): Rectangle | FailureMap;
    SetPlayerAlphaLevel(id: number, alpha: number): number;
    GetPlayerAlphaLevel(id: number): number;
    SetPlayerVisible(id: number, visibility: number): number;
    IsPlayerVisible(id: number): number;
    GetPlayerDisplayMode(id: number): number;
    SetPlayerDisplayMode(id: number, mode: number): number;
    GetPlayerState(id: number): number;
    GetLastMulticastEvent(id: number): MulticastEvent | FailureMap;
    GetTeletextTrackList(id: number): Track[] | FailureMap;
    SetTeletextPid(id: number, pid: number): number;
    GetTeletextPid(id: number): number;
    SetTeletextPage(id: number, page: number): number;
    GetTeletextPage(id: number): number;
    SetTeletextVisible(id: number, visibility: number): number;
    IsTeletextVisible(id: number): number;
    GetEventDescription(): EventDescription;
}

/** Graphics plane, layouts, outputs, boot parameters, device data, logging, files, scripts, exit. */
interface StbDisplayObject {
    readonly APIVersion: string;
    readonly EthernetHardwareAddress: string;
    readonly IpAddress: string;
    readonly DeviceModel: string;
    readonly FirmwareVersion: string;
    readonly SerialNumber: string;
    ExitToMenuSignal: QtSignal<() => void>;
    keyDelayChanged: QtSignal<(ms: number) => void>;
    SetGraphicsViewport(x: number, y: number, width: number, height: number): number;
    SetGraphicsVisible(visible: number): number;
    IsGraphicsVisible(): number;
    SetAlphaLevel(alpha: number): number;
    GetAlphaLevel(): number;
    IsChromaKeyEnable(): number;
    SetChromaKeyEnable(enable: number): number;
    SetCurrentRMLayout(layout: number): number;
    GetCurrentRMLayout(): number;
    SwitchToNextRMLayout(): number;
    IsOutportsEnabled(): number;
    GetHdmiState(): number;
    SyncBootParams(): number;
    GetGraphicsViewport(): GraphicsViewport | FailureMap;
    SetChromaKey(color: number): number;
    GetChromaKey(): number;
    SetOrder(order: Array<number | string>): number;
    GetOrder(): number[] | FailureMap;
    GetBootParamValue(key: string): string;
    SetBootParamValue(key: string, value: string): number;
    Log(Log: string): number;
    Debug(Debug: string): number;
    Reboot(): number;
    ExitToMenu(): number;
    UpgradeFirmware(url: string): number;
    SetKeyEventPeriod(ms: number): number;
    EnableHtml5LocalStorage(isEnabled: boolean): number;
    ListDirs(dir: string): string[] | FailureMap;
    ListFiles(dir: string): string[] | FailureMap;
    ExecBlocking(cmd: string, args: string): ExecResult | FailureMap;
}

/** Scheduled recordings. */
interface StbPVRObject {
    AddRecord(url: string, fn: string, starttime: StartTime, duration: number): number;
    GetRecordsList(): Recording[];
    GetRecordStatus(id: number): number;
    SetRecordStartTime(id: number, starttime: StartTime): number;
    SetRecordDuration(id: number, duration: number): number;
    SetRecordFilename(id: number, fn: string): number;
    SetRecordUrl(id: number, url: string): number;
    GetRecordFilename(id: number): string;
    CleanUpRecords(): void;
    DeleteRecord(id: number): number;
}

/** The legacy media object: structured results come back as JSON text. */
interface LegacyMediaObject {
    onEvent: string;
    jsCallback: QtSignal<(jsCode: string) => void>;
    CreatePlayer(): number;
    ClosePlayer(id: number): number;
    GetPlayersCount(): number;
    PlayFile(id: number, path: string, pos: number, duration: number, fps: number, subt: string): number;
    PlayStream(id: number, path: string): number;
    PlayHttp(id: number, path: string, opt: string): number;
    PlayRtsp(id: number, path: string, mode: number): number;
    PlayMagnet(id: number, magnet: string, name: string, size: number, pos: number, duration: number, fps: number): number;
    Pause(id: number): number;
    Stop(id: number): number;
    Continue(id: number): number;
    NextFrame(id: number): number;
    SetPosition(id: number, pos: number): number;
    GetPosition(id: number): number;
    GetDuration(id: number): number;
    SetSpeed(id: number, speed: number): number;
    GetSpeed(id: number): number;
    GetVideoPid(id: number): number;
    GetVideoTrackList(id: number): string;
    SetAudioPid(id: number, pid: number): number;
    GetAudioPid(id: number): number;
    GetAudioTrackList(id: number): string;
    SetSubtitlePid(id: number, pid: number): number;
    GetSubtitlePid(id: number): number;
    GetSubtitleTrackList(id: number): string;
    SetSubtitlesVisible(id: number, visibility: number): number;
    IsSubtitlesVisible(playerInstance: number): number;
    SetVolume(id: number, vol: number): number;
    GetVolume(id: number): number;
    IsMute(id: number): number;
    SetMute(id: number, mute: number): number;
    GetZoom(id: number): number;
    SetZoom(id: number, zoom: number): number;
    GetFps(id: number): number;
    SetPlayerViewPort(id: number, x: number, y: number, w: number, h: number): number;
    GetPlayerViewPort(id: number): string;
    SetPlayerAlphaLevel(id: number, alpha: number): number;
    GetPlayerAlphaLevel(id: number): number;
    SetPlayerVisible(id: number, visibility: number): number;
    IsPlayerVisible(id: number): number;
    GetPlayerDisplayMode(id: number): number;
    SetPlayerDisplayMode(id: number, mode: number): number;
    GetPlayerState(id: number): number;
    GetLastMulticastEvent(id: number): string;
    getEventDescription(): string;
}

/** The legacy display object. */
interface LegacyDisplayObject {
    readonly browserVersion: string;
    readonly timeZone: string;
    readonly macaddr: string;
    readonly netip: string;
    readonly mode: string;
    readonly model: string;
    readonly cpuname: string;
    readonly cpufreq: string;
    readonly FirmwareVersion: string;
    readonly SerialNumber: string;
    setStb_displaytimeZone(): number;
    setGraphicsViewport(x: number, y: number, width: number, height: number): number;
    getGraphicsViewport(): string;
    setGraphicsVisible(visible: number): number;
    isGraphicsVisible(): number;
    setAlphaLevel(alpha: number): number;
    getAlphaLevel(): number;
    SetBootParamValue(key: string, value: string): number;
    GetBootParamValue(key: string): string;
    SyncBootParams(): number;
    setChromaKey(color: number): number;
    getChromaKey(): number;
    isChromaKeyEnable(): number;
    setChromaKeyEnable(enable: number): number;
    setCurrentRMLayout(layout: number): number;
    getCurrentRMLayout(): number;
    switchToNextRMLayout(): number;
    UpgradeFirmware(url: string): number;
    ListFiles(dir: string): string;
    ListDirs(dir: string): string;
    IsOutportsEnabled(): number;
    reboot(): number;
    debug(debug: string): number;
    log(log: string): number;
    ntpUpdate(): number;
    setMediaStatus(): number;
    standby(): number;
}

declare const StbMedia: StbMediaObject;
declare const StbDisplay: StbDisplayObject;
declare const StbPVR: StbPVRObject;
declare const stb_media: LegacyMediaObject;
declare const stb_display: LegacyDisplayObject;
