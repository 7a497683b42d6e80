// StbMedia without a stream: players, sound and picture settings, lists, failure answers.
(function (kit) {
    'use strict';
    var group = 'StbMedia';
    // An id no library hands out: the answers for an id that names nothing.
    var UNKNOWN = 2147480000;

    function isNumber(v) { return typeof v === 'number' && v === Math.floor(v); }

    function withPlayer(t, body) {
        var id = StbMedia.CreatePlayer();
        t.expect('CreatePlayer()', 'an id >= 0', id, function (v) { return isNumber(v) && v >= 0; });
        if (id < 0)
            return;
        try {
            body(id);
        } finally {
            StbMedia.ClosePlayer(id);
        }
    }

    function isTrackList(list, keys) {
        if (!(list instanceof Array))
            return false;
        for (var i = 0; i < list.length; ++i) {
            var names = [];
            for (var k in list[i]) {
                if (list[i].hasOwnProperty(k))
                    names.push(k);
            }
            if (names.sort().join(',') !== keys)
                return false;
        }
        return true;
    }

    kit.add({group: group, name: 'create and close a player', run: function (t) {
        var before = StbMedia.GetPlayersCount();
        withPlayer(t, function (id) {
            t.check('GetPlayersCount() with one more player', before + 1, StbMedia.GetPlayersCount());
            t.check('GetPlayerState() of a new player', 0, StbMedia.GetPlayerState(id));
        });
        t.check('GetPlayersCount() after ClosePlayer', before, StbMedia.GetPlayersCount());
    }});

    kit.add({group: group, name: 'volume and mute', run: function (t) {
        withPlayer(t, function (id) {
            t.check('SetVolume(id, 40)', 0, StbMedia.SetVolume(id, 40));
            t.check('GetVolume(id)', 40, StbMedia.GetVolume(id));
            t.check('SetMute(id, 1)', 0, StbMedia.SetMute(id, 1));
            t.check('IsMute(id) after 1', 1, StbMedia.IsMute(id));
            t.check('SetMute(id, 0)', 0, StbMedia.SetMute(id, 0));
            t.check('IsMute(id) after 0', 0, StbMedia.IsMute(id));
        });
    }});

    kit.add({group: group, name: 'sound kept for the next player', run: function (t) {
        var first = StbMedia.CreatePlayer();
        t.expect('CreatePlayer()', 'an id >= 0', first, function (v) { return v >= 0; });
        var volume = StbMedia.GetVolume(first) === 37 ? 38 : 37;
        StbMedia.SetVolume(first, volume);
        StbMedia.SetMute(first, 1);
        t.check('ClosePlayer(first)', 0, StbMedia.ClosePlayer(first));
        withPlayer(t, function (id) {
            t.check('GetVolume() of the next player', volume, StbMedia.GetVolume(id));
            t.check('IsMute() of the next player', 1, StbMedia.IsMute(id));
            StbMedia.SetMute(id, 0);
        });
    }});

    kit.add({group: group, name: 'picture settings', run: function (t) {
        withPlayer(t, function (id) {
            t.check('SetPlayerViewPort(id, 100, 50, 720, 576)', 0, StbMedia.SetPlayerViewPort(id, 100, 50, 720, 576));
            t.check('GetPlayerViewPort(id)', {x: 100, y: 50, width: 720, height: 576}, StbMedia.GetPlayerViewPort(id));
            t.check('SetPlayerAlphaLevel(id, 128)', 0, StbMedia.SetPlayerAlphaLevel(id, 128));
            t.check('GetPlayerAlphaLevel(id)', 128, StbMedia.GetPlayerAlphaLevel(id));
            t.check('SetPlayerVisible(id, 0)', 0, StbMedia.SetPlayerVisible(id, 0));
            t.check('IsPlayerVisible(id) after 0', 0, StbMedia.IsPlayerVisible(id));
            t.check('SetPlayerVisible(id, 1)', 0, StbMedia.SetPlayerVisible(id, 1));
            t.check('SetZoom(id, 1.5)', 0, StbMedia.SetZoom(id, 1.5));
            t.check('GetZoom(id)', 1.5, StbMedia.GetZoom(id));
            t.check('SetSubtitlesVisible(id, 1)', 0, StbMedia.SetSubtitlesVisible(id, 1));
            t.check('IsSubtitlesVisible(id)', 1, StbMedia.IsSubtitlesVisible(id));
            t.expect('GetPlayerDisplayMode(id)', 'a mode >= 0', StbMedia.GetPlayerDisplayMode(id),
                     function (v) { return isNumber(v) && v >= 0; });
        });
    }});

    kit.add({group: group, name: 'track lists', run: function (t) {
        withPlayer(t, function (id) {
            t.expect('GetVideoTrackList(id)', 'an array of {descr, id, supported}', StbMedia.GetVideoTrackList(id),
                     function (v) { return isTrackList(v, 'descr,id,supported'); });
            t.expect('GetAudioTrackList(id)', 'an array of {descr, id, supported}', StbMedia.GetAudioTrackList(id),
                     function (v) { return isTrackList(v, 'descr,id,supported'); });
            t.expect('GetSubtitleTrackList(id)', 'an array of {descr, encoding, id, supported}',
                     StbMedia.GetSubtitleTrackList(id), function (v) { return isTrackList(v, 'descr,encoding,id,supported'); });
            t.expect('GetTeletextTrackList(id)', 'an array of {descr, id, supported}', StbMedia.GetTeletextTrackList(id),
                     function (v) { return isTrackList(v, 'descr,id,supported'); });
            var event = StbMedia.GetEventDescription();
            t.expect('GetEventDescription()', '{id, type} as numbers', event,
                     function (v) { return isNumber(v.id) && isNumber(v.type); });
        });
    }});

    kit.add({group: group, name: 'answers for an unknown player', run: function (t) {
        var invalid = {status: 'FAIL', message: 'Invalid Id', code: '30'};
        t.check('GetAudioTrackList(unknown)', invalid, StbMedia.GetAudioTrackList(UNKNOWN));
        t.check('GetSubtitleTrackList(unknown)', invalid, StbMedia.GetSubtitleTrackList(UNKNOWN));
        t.check('GetVideoTrackList(unknown)', invalid, StbMedia.GetVideoTrackList(UNKNOWN));
        t.check('GetTeletextTrackList(unknown)', invalid, StbMedia.GetTeletextTrackList(UNKNOWN));
        t.check('GetPlayerViewPort(unknown)', invalid, StbMedia.GetPlayerViewPort(UNKNOWN));
        t.check('GetLastMulticastEvent(unknown)', invalid, StbMedia.GetLastMulticastEvent(UNKNOWN));
        t.check('GetVolume(unknown)', -127, StbMedia.GetVolume(UNKNOWN));
        t.check('Pause(unknown)', -127, StbMedia.Pause(UNKNOWN));
        t.check('ClosePlayer(unknown)', -127, StbMedia.ClosePlayer(UNKNOWN));
    }});

    kit.add({group: group, name: 'refused arguments', run: function (t) {
        withPlayer(t, function (id) {
            t.check('PlayFile with the subtitle 0', -128, StbMedia.PlayFile(id, '/usb0/kit.ts', 0, 0, 25, 0));
            t.check('PlayFile with the subtitle null', -128, StbMedia.PlayFile(id, '/usb0/kit.ts', 0, 0, 25, null));
            t.check('GetPlayerState() after refused plays', 0, StbMedia.GetPlayerState(id));
            var threw = 'nothing';
            try {
                StbMedia.SetVolume(id);
            } catch (e) {
                threw = e && e.name ? e.name : 'an exception';
            }
            t.expect('SetVolume with an argument missing', 'throws', threw, function (v) { return v !== 'nothing'; });
        });
    }});

    kit.add({group: group, name: 'onEvent reads empty', run: function (t) {
        StbMedia.onEvent = '';
        t.check('StbMedia.onEvent after writing', '', StbMedia.onEvent);
    }});
})(KorvelKit);
