// The page of an older portal: only the legacy objects stb_media and stb_display, whose
// structured answers are JSON text, and the event script installed through onEvent.
var legacyPage = (function () {
    'use strict';

    var media = window.stb_media, display = window.stb_display;
    var STATE_NAMES = ['idle', 'playing', 'paused', 'stopped'];
    var player = -1, cursor = 0, playing = null, lines = [];

    function $(id) { return document.getElementById(id); }
    function setText(id, text) { $(id).textContent = text; }
    function pad(n) { return (n < 10 ? '0' : '') + n; }

    // The legacy lists end every entry with a comma, the last one too.
    function parse(text) {
        try {
            return JSON.parse(String(text).replace(/,\s*\]/g, ']'));
        } catch (e) {
            return null;
        }
    }

    function renderChannels() {
        var html = '';
        for (var i = 0; i < CHANNELS.length; ++i) {
            html += '<div class="row' + (i === cursor ? ' selected' : '') + (CHANNELS[i] === playing ? ' playing' : '') +
                '"><span class="number">' + (i + 1) + '</span>' + CHANNELS[i].name + '</div>';
        }
        $('channel-list').innerHTML = html;
    }

    function play(index) {
        var channel = CHANNELS[index];
        if (player < 0)
            player = media.CreatePlayer();
        playing = channel;
        if (channel.kind === 'multicast')
            media.PlayStream(player, channel.url);
        else if (channel.kind === 'http')
            media.PlayHttp(player, channel.url, '');
        else
            media.PlayFile(player, channel.url, 0, channel.duration || 0, 25, '');
        $('video').style.background = 'linear-gradient(135deg, ' + channel.colours[0] + ', ' + channel.colours[1] + ')';
        setText('video-title', channel.name);
        renderChannels();
        update();
    }

    function update() {
        if (player < 0) {
            setText('legacy-state', 'no player');
            return;
        }
        var state = media.GetPlayerState(player);
        setText('legacy-state', STATE_NAMES[state] || 'state ' + state);
        var duration = media.GetDuration(player);
        setText('legacy-position', media.GetPosition(player) + ' s' + (duration > 0 ? ' of ' + duration + ' s' : ''));
        setText('legacy-volume', media.GetVolume(player) + (media.IsMute(player) ? ' (muted)' : ''));
        var tracks = parse(media.GetAudioTrackList(player)) || [];
        var names = [];
        for (var i = 0; i < tracks.length; ++i)
            names.push(tracks[i].descr + (tracks[i].id === String(media.GetAudioPid(player)) ? ' *' : ''));
        setText('legacy-audio', names.join(', ') || 'none');
        setText('legacy-multicast', media.GetLastMulticastEvent(player));
        setText('video-state', state === 1 ? '' : (STATE_NAMES[state] || '').toUpperCase());
        $('video').className = state === 1 ? 'playing' : '';
    }

    function showDevice() {
        var dirs = parse(display.ListDirs('/usb0')) || [];
        var films = parse(display.ListFiles('/usb0/Films')) || [];
        var rows = [
            ['model, cpuname, cpufreq', display.model + ', ' + display.cpuname + ', ' + display.cpufreq],
            ['FirmwareVersion, SerialNumber', display.FirmwareVersion + ', ' + display.SerialNumber],
            ['browserVersion', display.browserVersion],
            ['netip, macaddr', (display.netip || '(no eth0)') + ', ' + (display.macaddr || '(no eth0)')],
            ['getGraphicsViewport()', display.getGraphicsViewport()],
            ['ListDirs("/usb0")', dirs.join(', ')],
            ['ListFiles("/usb0/Films")', films.join(', ')]
        ];
        var html = '';
        for (var i = 0; i < rows.length; ++i)
            html += '<tr><td></td><td></td></tr>';
        $('legacy-device-table').innerHTML = html;
        var cells = document.querySelectorAll('#legacy-device-table td');
        for (var j = 0; j < rows.length; ++j) {
            cells[2 * j].textContent = rows[j][0];
            cells[2 * j + 1].textContent = rows[j][1];
        }
    }

    // Run by the browser after every event, as the script text given to onEvent.
    function onEvent() {
        var description = media.getEventDescription();
        setText('legacy-event', description);
        var pair = parse(description) || {};
        var now = new Date();
        var line = pad(now.getHours()) + ':' + pad(now.getMinutes()) + ':' + pad(now.getSeconds()) +
            ' type ' + pair.type + ' id ' + pair.id;
        if (lines.length && lines[0].key === description) {
            lines[0].count += 1;
            lines[0].text = line;
        } else {
            lines.unshift({key: description, text: line, count: 1});
            lines.length = Math.min(lines.length, 24);
        }
        var html = '';
        for (var i = 0; i < lines.length; ++i)
            html += '<div>' + lines[i].text + (lines[i].count > 1 ? ' <span class="count">&times;' + lines[i].count +
                '</span>' : '') + '</div>';
        $('event-list').innerHTML = html;
        update();
    }

    function onKey(event) {
        var key = event.keyCode;
        if (key === 38 || key === 40) {
            cursor = (cursor + (key === 38 ? CHANNELS.length - 1 : 1)) % CHANNELS.length;
            renderChannels();
        } else if (key === 13) {
            play(cursor);
        } else if (key === 80 && player >= 0) { // P
            if (media.GetPlayerState(player) === 1)
                media.Pause(player);
            else
                media.Continue(player);
            update();
        } else if ([187, 107, 61, 189, 109, 173].indexOf(key) >= 0 && player >= 0) {
            var step = [187, 107, 61].indexOf(key) >= 0 ? 5 : -5;
            media.SetVolume(player, Math.max(0, Math.min(100, media.GetVolume(player) + step)));
            update();
        } else if (key === 77 && player >= 0) { // M
            media.SetMute(player, media.IsMute(player) ? 0 : 1);
            update();
        } else if (key === 84 || key === 27 || key === 76) { // T, Escape, L
            location.href = 'index.html';
        } else {
            return;
        }
        event.preventDefault();
    }

    function start() {
        var now = new Date();
        setText('clock', pad(now.getHours()) + ':' + pad(now.getMinutes()));
        if (!media || !display) {
            $('missing').className = 'panel';
            return;
        }
        media.onEvent = 'legacyPage.onEvent();';
        document.addEventListener('keydown', onKey, false);
        window.addEventListener('unload', function () {
            media.onEvent = '';
            if (player >= 0)
                media.ClosePlayer(player);
        }, false);
        renderChannels();
        showDevice();
        play(0);
        window.portalReady = true;
    }

    start();
    return {onEvent: onEvent};
})();
