// The kit's one configuration file. Edit it for the box under test; leave a value empty
// (or false) and the cases that need it are reported as skipped, never as passed.
var KIT_CONFIG = {
    // The name of the box in the results (one results folder per box on the collector).
    box: "box",
    // Where the JUnit results go with a POST, e.g. "http://192.168.1.10:8765/results".
    collector: "",
    // A stream the box can play, for the player, sound and timing cases.
    stream: "",
    // A folder below /mnt/stb prepared with the kit's test folder (kit/box/mnt/stb/kit).
    storageFolder: "",
    // A stream to record from, for the recording cases (a recorder and storage needed).
    recordStream: "",
    // The kit's debug-level script, installed in the box's scripts directory.
    debugScript: "",
    // How long to wait for the viewer's OK key in the key-timing case (0: skip it).
    keyWaitMs: 0,
    // How long a player may take to report its first state.
    playTimeoutMs: 10000
};
