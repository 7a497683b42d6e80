// The demo portal: TV with an info bar, recordings, files and the device, driven by
// the keys of a remote. Everything it knows about the box comes from the published
// objects StbMedia, StbDisplay and StbPVR and from their events.
(function () {
    'use strict';

    var media = window.StbMedia, display = window.StbDisplay, pvr = window.StbPVR;
    // index.html?picture=box: the box shows the decoded picture under the page, so the
    // portal paints none of its own while a channel plays.
    var BOX_PICTURE = /[?&]picture=box(&|$)/.test(window.location.search);

    var KEY = {LEFT: 37, UP: 38, RIGHT: 39, DOWN: 40, ENTER: 13, ESCAPE: 27, SPACE: 32, DELETE: 46,
               PAGE_UP: 33, PAGE_DOWN: 34};
    // The remote's volume keys (175, 174) and the keyboard's + and -; 173 is the remote's Mute.
    var VOLUME_UP = [175, 187, 107, 61], VOLUME_DOWN = [174, 189, 109], MUTE = [173, 77];
    var STATE_NAMES = ['idle', 'playing', 'paused', 'stopped'];
    var RECORDING_STATES = ['scheduled', 'recording', 'done'];
    var EVENT_NAMES = {1: 'state', 2: 'metadata', 3: 'position', 4: 'audio', 5: 'video', 6: 'subtitles',
                       7: 'volume', 8: 'zoom', 9: 'mute', 11: 'multicast', 14: 'teletext pid',
                       15: 'teletext page', 137: 'boot params synced', 139: 'recording', 144: 'HDMI'};
    var START_CHOICES = [{label: 'in 1 minute', offset: 60}, {label: 'in 5 minutes', offset: 300},
                         {label: 'in 15 minutes', offset: 900}, {label: 'in 1 hour', offset: 3600},
                         {label: 'now', offset: 0}];
    var DURATION_CHOICES = [{label: '5 minutes', seconds: 300}, {label: '30 minutes', seconds: 1800},
                            {label: '1 hour', seconds: 3600}, {label: '2 hours', seconds: 7200},
                            {label: '1 minute', seconds: 60}];
    var MEDIA_FILE = /\.(ts|mkv|mp4|avi|mp3)$/i;

    var player = -1;
    var playing = null;      // what the player was last asked to play: a channel or a file
    var startingUntilEvent = false;
    var screen = 'tv';
    var channelCursor = 0;
    var form = {channel: 0, start: 0, duration: 0};
    var recordCursor = 0;    // 0-3: the form, then the list
    var recordings = [];
    var filesDir = '';       // below /mnt/stb
    var fileEntries = [];
    var fileCursor = 0;
    var events = [];
    var volumeTimer = null;

    function $(id) { return document.getElementById(id); }
    function setText(id, text) { $(id).textContent = text; }
    function pad(n) { return (n < 10 ? '0' : '') + n; }

    function clockText(seconds) {
        if (seconds < 0)
            return '--:--';
        var h = Math.floor(seconds / 3600), m = Math.floor(seconds / 60) % 60, s = seconds % 60;
        return (h ? h + ':' + pad(m) : pad(m)) + ':' + pad(s);
    }

    function dateText(date) {
        var months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
        return date.getDate() + ' ' + months[date.getMonth()] + ' ' + date.getFullYear() + ' ' +
            pad(date.getHours()) + ':' + pad(date.getMinutes());
    }

    // Keeps the row under the cursor inside a list that shows only some of its rows.
    function scrollToSelected(id) {
        var list = $(id), row = list.querySelector('.selected');
        if (!row)
            return;
        if (row.offsetTop < list.scrollTop)
            list.scrollTop = row.offsetTop;
        else if (row.offsetTop + row.offsetHeight > list.scrollTop + list.clientHeight)
            list.scrollTop = row.offsetTop + row.offsetHeight - list.clientHeight;
    }

    // ---- event log ----------------------------------------------------------------

    function logEvent(value, type) {
        var last = events[0];
        if (last && last.value === value && last.type === type) {
            last.count += 1;
            last.time = new Date();
        } else {
            events.unshift({value: value, type: type, count: 1, time: new Date()});
            events.length = Math.min(events.length, 24);
        }
        var html = '';
        for (var i = 0; i < events.length; ++i) {
            var e = events[i];
            html += '<div><span class="time">' + pad(e.time.getHours()) + ':' + pad(e.time.getMinutes()) + ':' +
                pad(e.time.getSeconds()) + '</span> ' + e.type + ' ' + (EVENT_NAMES[e.type] || 'event') +
                ' (' + e.value + ')' + (e.count > 1 ? ' <span class="count">&times;' + e.count + '</span>' : '') +
                '</div>';
        }
        $('event-list').innerHTML = html;
    }

    function onEvent(value, type) {
        logEvent(value, type);
        if (type >= 1 && type <= 15 && value === player) {
            if (type === 1)
                startingUntilEvent = false;
            if (type === 7 || type === 9)
                showVolume();
            updateInfo();
        } else if (type === 139) {
            loadRecordings();
        } else if (type === 137 || type === 144) {
            if (screen === 'device')
                showDevice();
        }
    }

    // ---- player and info bar ----------------------------------------------------------

    function ensurePlayer() {
        if (player < 0)
            player = media.CreatePlayer();
        return player;
    }

    function play(what) {
        ensurePlayer();
        playing = what;
        startingUntilEvent = true;
        var result;
        if (what.kind === 'multicast')
            result = media.PlayStream(player, what.url);
        else if (what.kind === 'http')
            result = media.PlayHttp(player, what.url, '');
        else
            result = media.PlayFile(player, what.url, 0, what.duration || 0, 25, '');
        if (result < 0)
            startingUntilEvent = false;
        paintVideo();
        updateInfo();
        renderChannels();
        return result;
    }

    function playChannel(index) {
        if (index < 0 || index >= CHANNELS.length)
            return;
        channelCursor = index;
        play(CHANNELS[index]);
    }

    function stateName() {
        if (player < 0 || !playing)
            return 'no channel';
        if (startingUntilEvent)
            return 'starting';
        var state = media.GetPlayerState(player);
        return STATE_NAMES[state] || 'state ' + state;
    }

    function trackName(list, pid) {
        if (list && list.length) {
            for (var i = 0; i < list.length; ++i) {
                if (list[i].id === pid)
                    return list[i].descr + (list[i].supported ? '' : ' (not supported)');
            }
        }
        return null;
    }

    function updateInfo() {
        var state = stateName();
        var index = CHANNELS.indexOf(playing);
        setText('info-channel', playing ? (index >= 0 ? (index + 1) + '  ' : '') + playing.name : 'No channel');
        setText('info-state', state);
        $('info-state').className = 'state-' + state;
        if (player >= 0 && playing) {
            var position = media.GetPosition(player), duration = media.GetDuration(player);
            var speed = media.GetSpeed(player);
            setText('info-position', clockText(position) + (duration > 0 ? ' / ' + clockText(duration) : '  live') +
                (speed !== 1 ? '   speed ' + speed + 'x' : ''));
            var audio = trackName(media.GetAudioTrackList(player), media.GetAudioPid(player));
            var subtitles = media.IsSubtitlesVisible(player) ?
                trackName(media.GetSubtitleTrackList(player), media.GetSubtitlePid(player)) : null;
            setText('info-audio', 'Audio: ' + (audio || 'none'));
            setText('info-subtitles', 'Subtitles: ' + (subtitles || 'off'));
        } else {
            setText('info-position', '');
            setText('info-audio', '');
            setText('info-subtitles', '');
        }
        setText('video-state', state === 'playing' ? '' : state.toUpperCase());
        $('video').className = (state === 'playing' ? 'playing' : '') + (BOX_PICTURE ? ' box-picture' : '');
    }

    function paintVideo() {
        var colours = playing && playing.colours ? playing.colours : ['#16222a', '#3a6073'];
        $('video').style.background = 'linear-gradient(135deg, ' + colours[0] + ', ' + colours[1] + ')';
        setText('video-title', playing ? playing.name : '');
    }

    function togglePause() {
        if (player < 0)
            return;
        var state = media.GetPlayerState(player);
        if (state === 1)
            media.Pause(player);
        else if (state === 2)
            media.Continue(player);
        updateInfo();
    }

    function seek(seconds) {
        if (player < 0 || !playing)
            return;
        media.SetPosition(player, Math.max(0, media.GetPosition(player) + seconds));
        updateInfo();
    }

    // Cycles the audio tracks the player offers.
    function nextAudio() {
        if (player < 0)
            return;
        var list = media.GetAudioTrackList(player);
        if (!list || !list.length)
            return;
        var pid = media.GetAudioPid(player), next = 0;
        for (var i = 0; i < list.length; ++i) {
            if (list[i].id === pid)
                next = (i + 1) % list.length;
        }
        media.SetAudioPid(player, list[next].id);
        updateInfo();
    }

    // Off, then each subtitle track, then off again.
    function nextSubtitles() {
        if (player < 0)
            return;
        var list = media.GetSubtitleTrackList(player);
        if (!list || !list.length)
            return;
        var visible = media.IsSubtitlesVisible(player), pid = media.GetSubtitlePid(player), next = 0;
        if (visible) {
            next = -1;
            for (var i = 0; i < list.length; ++i) {
                if (list[i].id === pid)
                    next = i + 1 < list.length ? i + 1 : -1;
            }
        }
        if (next < 0) {
            media.SetSubtitlesVisible(player, 0);
        } else {
            media.SetSubtitlePid(player, list[next].id);
            media.SetSubtitlesVisible(player, 1);
        }
        updateInfo();
    }

    // ---- volume --------------------------------------------------------------------

    function changeVolume(step) {
        ensurePlayer();
        var volume = Math.max(0, Math.min(100, media.GetVolume(player) + step));
        media.SetVolume(player, volume);
        if (media.IsMute(player) && step > 0)
            media.SetMute(player, 0);
        showVolume();
    }

    function toggleMute() {
        ensurePlayer();
        media.SetMute(player, media.IsMute(player) ? 0 : 1);
        showVolume();
    }

    function showVolume() {
        if (player < 0)
            return;
        var volume = media.GetVolume(player), muted = media.IsMute(player) !== 0;
        setText('volume-label', muted ? 'Muted (volume ' + volume + ')' : 'Volume ' + volume);
        $('volume-fill').style.width = volume + '%';
        $('volume').className = muted ? 'muted' : '';
        $('mute-icon').className = muted ? '' : 'hidden';
        if (volumeTimer)
            clearTimeout(volumeTimer);
        volumeTimer = setTimeout(function () { $('volume').className = 'hidden'; }, 2500);
    }

    // ---- screens -------------------------------------------------------------------

    function showScreen(name) {
        screen = name;
        var names = ['tv', 'recordings', 'files', 'device'];
        for (var i = 0; i < names.length; ++i)
            $('screen-' + names[i]).className = 'screen' + (names[i] === 'tv' ? '' : ' panel') +
                (names[i] === name ? '' : ' hidden');
        $('infobar').className = name === 'tv' ? '' : 'hidden';
        var tabs = document.querySelectorAll('#tabs span');
        for (var t = 0; t < tabs.length; ++t)
            tabs[t].className = tabs[t].getAttribute('data-screen') === name ? 'active' : '';
        if (name === 'recordings')
            loadRecordings();
        else if (name === 'files')
            openDir(filesDir);
        else if (name === 'device')
            showDevice();
    }

    function renderChannels() {
        var html = '';
        for (var i = 0; i < CHANNELS.length; ++i) {
            var c = CHANNELS[i];
            html += '<div class="row' + (i === channelCursor ? ' selected' : '') + (c === playing ? ' playing' : '') +
                '"><span class="number">' + (i + 1) + '</span>' + c.name + '<span class="kind">' +
                (c.kind === 'multicast' ? 'multicast' : c.kind === 'http' ? 'HTTP' : 'file') + '</span></div>';
        }
        $('channel-list').innerHTML = html;
    }

    function tvKey(key) {
        if (key === KEY.UP || key === KEY.DOWN) {
            channelCursor = (channelCursor + (key === KEY.UP ? CHANNELS.length - 1 : 1)) % CHANNELS.length;
            renderChannels();
        } else if (key === KEY.PAGE_UP || key === KEY.PAGE_DOWN) {
            var index = CHANNELS.indexOf(playing);
            playChannel(((index < 0 ? 0 : index) + (key === KEY.PAGE_UP ? 1 : CHANNELS.length - 1)) % CHANNELS.length);
        } else if (key === KEY.ENTER) {
            if (CHANNELS[channelCursor] === playing && media.GetPlayerState(player) === 1)
                $('infobar').className = $('infobar').className ? '' : 'hidden';
            else
                playChannel(channelCursor);
        } else if (key >= 49 && key <= 57) {
            playChannel(key - 49);
        } else if (key >= 97 && key <= 105) {
            playChannel(key - 97);
        } else if (key === KEY.LEFT || key === KEY.RIGHT) {
            seek(key === KEY.LEFT ? -10 : 10);
        } else if (key === 80 || key === KEY.SPACE) { // P
            togglePause();
        } else if (key === 88) { // X
            if (player >= 0) {
                media.Stop(player);
                updateInfo();
            }
        } else if (key === 65) { // A
            nextAudio();
        } else if (key === 83) { // S
            nextSubtitles();
        } else if (key === 73) { // I
            $('infobar').className = $('infobar').className ? '' : 'hidden';
        } else {
            return false;
        }
        return true;
    }

    // ---- recordings ------------------------------------------------------------------

    function loadRecordings() {
        var list = pvr.GetRecordsList();
        recordings = list && list.length !== undefined ? list : [];
        renderRecordings();
    }

    function renderForm() {
        setText('form-channel', CHANNELS[form.channel].name);
        setText('form-start', START_CHOICES[form.start].label);
        setText('form-duration', DURATION_CHOICES[form.duration].label);
        var rows = document.querySelectorAll('#record-form .row');
        for (var i = 0; i < rows.length; ++i)
            rows[i].className = rows[i].className.replace(/ selected/g, '') + (i === recordCursor ? ' selected' : '');
    }

    function renderRecordings() {
        recordCursor = Math.min(recordCursor, 3 + recordings.length);
        var html = '';
        for (var i = 0; i < recordings.length; ++i) {
            var r = recordings[i], channel = channelOf(r.addr);
            html += '<div class="row' + (recordCursor === 4 + i ? ' selected' : '') + '" data-id="' + r.id + '">' +
                '<span class="id">' + r.id + '</span>' +
                '<span class="what">' + (channel ? channel.name : r.addr) + '</span>' +
                '<span class="file">' + r.file + '</span>' +
                '<span class="when">' + dateText(r.start) + '</span>' +
                '<span class="length">' + Math.round(r.duration / 60) + ' min</span>' +
                '<span class="state state-' + r.state + '">' + (RECORDING_STATES[r.state] || 'state ' + r.state) +
                '</span></div>';
        }
        $('recordings-list').innerHTML = html || '<div class="row">No recordings</div>';
        scrollToSelected('recordings-list');
        renderForm();
    }

    function slug(text) {
        return text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
    }

    function schedule() {
        var channel = CHANNELS[form.channel];
        var start = new Date(Date.now() + START_CHOICES[form.start].offset * 1000);
        var file = slug(channel.name) + '-' + pad(start.getMonth() + 1) + pad(start.getDate()) + '-' +
            pad(start.getHours()) + pad(start.getMinutes()) + '.ts';
        var id = pvr.AddRecord(channel.url, file, start, DURATION_CHOICES[form.duration].seconds);
        setText('record-message', id < 0 ? 'The box refused the recording (' + id + ')' :
            'Recording ' + id + ' scheduled: ' + file);
        loadRecordings();
    }

    function recordingsKey(key) {
        var rows = 4 + recordings.length;
        if (key === KEY.UP || key === KEY.DOWN) {
            recordCursor = (recordCursor + (key === KEY.UP ? rows - 1 : 1)) % rows;
            renderRecordings();
        } else if ((key === KEY.LEFT || key === KEY.RIGHT) && recordCursor < 3) {
            var field = ['channel', 'start', 'duration'][recordCursor];
            var count = [CHANNELS.length, START_CHOICES.length, DURATION_CHOICES.length][recordCursor];
            form[field] = (form[field] + (key === KEY.LEFT ? count - 1 : 1)) % count;
            renderForm();
        } else if (key === KEY.ENTER && recordCursor <= 3) {
            schedule();
        } else if ((key === KEY.DELETE || key === 88) && recordCursor >= 4) {
            var r = recordings[recordCursor - 4];
            var result = pvr.DeleteRecord(r.id);
            setText('record-message', result < 0 ? 'Could not delete recording ' + r.id + ' (' + result + ')' :
                'Recording ' + r.id + ' deleted');
            loadRecordings();
        } else {
            return false;
        }
        return true;
    }

    // ---- files ---------------------------------------------------------------------

    function openDir(dir) {
        var dirs = display.ListDirs(dir), files = display.ListFiles(dir);
        if (!dirs || dirs.status === 'FAIL' || !files || files.status === 'FAIL') {
            setText('files-message', (dirs && dirs.message) || (files && files.message) || 'Cannot list ' + dir);
            return;
        }
        filesDir = dir;
        fileEntries = [];
        for (var i = 0; i < dirs.length; ++i) {
            if (dirs[i] === '.' || (dirs[i] === '..' && dir === ''))
                continue;
            fileEntries.push({name: dirs[i], dir: true});
        }
        for (var j = 0; j < files.length; ++j)
            fileEntries.push({name: files[j], dir: false});
        fileCursor = 0;
        setText('files-message', '');
        renderFiles();
    }

    function renderFiles() {
        setText('files-path', '/mnt/stb' + (filesDir ? '/' + filesDir : '') + '/');
        var html = '';
        for (var i = 0; i < fileEntries.length; ++i) {
            var e = fileEntries[i];
            html += '<div class="row' + (i === fileCursor ? ' selected' : '') + '">' +
                (e.dir ? '&#128193; ' + e.name + '/' : '&#128196; ' + e.name) + '</div>';
        }
        $('files-list').innerHTML = html || '<div class="row">(empty)</div>';
        scrollToSelected('files-list');
    }

    function parentDir() {
        return filesDir.indexOf('/') < 0 ? '' : filesDir.substring(0, filesDir.lastIndexOf('/'));
    }

    function filesKey(key) {
        if ((key === KEY.UP || key === KEY.DOWN) && fileEntries.length) {
            fileCursor = (fileCursor + (key === KEY.UP ? fileEntries.length - 1 : 1)) % fileEntries.length;
            renderFiles();
        } else if (key === KEY.LEFT) {
            if (filesDir)
                openDir(parentDir());
        } else if (key === KEY.ENTER && fileEntries.length) {
            var e = fileEntries[fileCursor];
            if (e.dir) {
                openDir(e.name === '..' ? parentDir() : (filesDir ? filesDir + '/' : '') + e.name);
            } else if (MEDIA_FILE.test(e.name)) {
                var path = '/mnt/stb/' + (filesDir ? filesDir + '/' : '') + e.name;
                play({name: e.name, kind: 'file', url: path, duration: 0});
                showScreen('tv');
            } else {
                setText('files-message', e.name + ': not something the player plays');
            }
        } else {
            return false;
        }
        return true;
    }

    // ---- device --------------------------------------------------------------------

    function showDevice() {
        var viewport = display.GetGraphicsViewport();
        var rows = [
            ['Model', display.DeviceModel],
            ['Firmware', display.FirmwareVersion],
            ['Serial number', display.SerialNumber],
            ['MAC address', display.EthernetHardwareAddress || '(no eth0)'],
            ['IP address', display.IpAddress || '(no eth0)'],
            ['API version', display.APIVersion],
            ['HDMI', display.GetHdmiState() ? 'connected' : 'unplugged'],
            ['Output resolution', display.GetBootParamValue('dfbres')],
            ['HDMI configuration', display.GetBootParamValue('hdmi_config') || '(not set)'],
            ['UDP buffer', (display.GetBootParamValue('buf_time_udp') || '?') + ' ms'],
            ['Graphics plane', viewport.width + 'x' + viewport.height + ' at ' + viewport.x + ',' + viewport.y],
            ['Players', media.GetPlayersCount()]
        ];
        var html = '';
        for (var i = 0; i < rows.length; ++i)
            html += '<tr><td>' + rows[i][0] + '</td><td id="device-' + slug(rows[i][0]) + '"></td></tr>';
        $('device-table').innerHTML = html;
        for (var j = 0; j < rows.length; ++j)
            setText('device-' + slug(rows[j][0]), String(rows[j][1]));
    }

    function runScript() {
        var result = display.ExecBlocking('hello.sh', '"from the demo portal" ' + new Date().getFullYear());
        if (result.status !== 'OK') {
            setText('script-output', result.message + ' (code ' + result.code + ')');
            return;
        }
        setText('script-output', 'exit code ' + result.exit + '\n' + result.stdout.join('\n') +
            (result.stderr.length ? '\nstandard error: ' + result.stderr.join('\n') : ''));
    }

    function deviceKey(key) {
        if (key !== KEY.ENTER)
            return false;
        runScript();
        return true;
    }

    // ---- keys ----------------------------------------------------------------------

    function onKey(event) {
        var key = event.keyCode;
        var handled = true;
        if (VOLUME_UP.indexOf(key) >= 0)
            changeVolume(5);
        else if (VOLUME_DOWN.indexOf(key) >= 0)
            changeVolume(-5);
        else if (MUTE.indexOf(key) >= 0) // Mute, M
            toggleMute();
        else if (key === 84 || key === KEY.ESCAPE) // T
            showScreen('tv');
        else if (key === 82) // R
            showScreen('recordings');
        else if (key === 70) // F
            showScreen('files');
        else if (key === 68) // D
            showScreen('device');
        else if (key === 76) // L
            location.href = 'legacy.html';
        else if (screen === 'tv')
            handled = tvKey(key);
        else if (screen === 'recordings')
            handled = recordingsKey(key);
        else if (screen === 'files')
            handled = filesKey(key);
        else
            handled = deviceKey(key);
        if (handled)
            event.preventDefault();
    }

    function tick() {
        var now = new Date();
        setText('clock', pad(now.getHours()) + ':' + pad(now.getMinutes()));
    }

    function start() {
        if (BOX_PICTURE)
            document.body.className = 'box-picture';
        tick();
        setInterval(tick, 1000);
        if (!media || !display || !pvr) {
            $('missing').className = 'panel';
            return;
        }
        media.onEvent = ''; // a script the legacy page may have left in force
        media.SetEventCallback(onEvent);
        document.addEventListener('keydown', onKey, false);
        window.addEventListener('unload', function () {
            if (player >= 0)
                media.ClosePlayer(player);
        }, false);
        renderChannels();
        showScreen('tv');
        playChannel(0);
        showVolume();
        window.portalReady = true;
    }

    start();
})();
