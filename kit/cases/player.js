// A player playing the configured stream: its state and position events, their order
// and how long each took, transport, and sound events.
(function (kit) {
    'use strict';
    var group = 'Playback';

    // Plays the stream on a new player and calls back with what happened in the first
    // seconds: the events of that player with their times, in the order they came.
    function play(t, seconds, then) {
        var id = StbMedia.CreatePlayer();
        t.expect('CreatePlayer()', 'an id >= 0', id, function (v) { return v >= 0; });
        if (id < 0)
            return false;
        var events = [];
        t.onEvent(function (value, code, at) {
            if (value === id)
                events.push({code: code, at: at});
        });
        var started = kit.now();
        t.check('PlayStream(id, stream)', 0, StbMedia.PlayStream(id, t.config.stream));
        t.later(seconds * 1000, function () {
            then(id, events, started);
            StbMedia.ClosePlayer(id);
        });
        return true;
    }

    function firstOf(events, code) {
        for (var i = 0; i < events.length; ++i) {
            if (events[i].code === code)
                return i;
        }
        return -1;
    }

    kit.add({group: group, name: 'state and position events', needs: ['stream'], timeoutMs: 20000, run: function (t) {
        var done = t.async();
        if (!play(t, 3.5, function (id, events, started) {
            var state = firstOf(events, 1);
            var position = firstOf(events, 3);
            t.expect('a state event (code 1) after the play call', 'one within ' + t.config.playTimeoutMs + ' ms',
                     state < 0 ? 'none' : events[state].at - started,
                     function (v) { return v !== 'none' && v <= t.config.playTimeoutMs; });
            if (state >= 0)
                t.timing('playToFirstStateMs', events[state].at - started);
            t.expect('position events (code 3)', 'at least two in 3.5 s of playing',
                     events.filter(function (e) { return e.code === 3; }).length, function (v) { return v >= 2; });
            t.expect('order', 'the state event before the first position event', [state, position],
                     function (v) { return v[0] >= 0 && v[1] > v[0]; });
            if (position >= 0)
                t.timing('playToFirstPositionMs', events[position].at - started);
            t.check('GetPlayerState() while playing', 1, StbMedia.GetPlayerState(id));
            t.expect('GetPosition() after 3.5 s', 'between 2 and 5', StbMedia.GetPosition(id),
                     function (v) { return v >= 2 && v <= 5; });
            done();
        }))
            done();
    }});

    kit.add({group: group, name: 'pause, continue, stop', needs: ['stream'], timeoutMs: 20000, run: function (t) {
        var done = t.async();
        if (!play(t, 1.5, function (id, events) {
            var count = events.length;
            t.check('Pause(id)', 0, StbMedia.Pause(id));
            t.check('GetPlayerState() paused', 2, StbMedia.GetPlayerState(id));
            t.check('Continue(id)', 0, StbMedia.Continue(id));
            t.check('GetPlayerState() playing again', 1, StbMedia.GetPlayerState(id));
            t.check('Stop(id)', 0, StbMedia.Stop(id));
            t.check('GetPlayerState() stopped', 3, StbMedia.GetPlayerState(id));
            t.later(500, function () {
                var states = events.slice(count).filter(function (e) { return e.code === 1; }).length;
                t.expect('state events for pause, continue and stop', 'three', states, function (v) { return v >= 3; });
                done();
            });
        }))
            done();
    }});

    kit.add({group: group, name: 'volume event', needs: ['stream'], timeoutMs: 20000, run: function (t) {
        var done = t.async();
        if (!play(t, 1, function (id, events) {
            var asked = kit.now();
            var seen = events.length;
            StbMedia.SetVolume(id, StbMedia.GetVolume(id) === 30 ? 31 : 30);
            t.later(1000, function () {
                var later = events.slice(seen);
                var volume = firstOf(later, 7);
                t.expect('a volume event (code 7) after SetVolume on a playing player', 'within 1 s',
                         volume < 0 ? 'none' : later[volume].at - asked, function (v) { return v !== 'none'; });
                if (volume >= 0)
                    t.timing('libraryEventToCallbackMs', later[volume].at - asked);
                done();
            });
        }))
            done();
    }});
})(KorvelKit);
