// The time from a key press to the page's handler (the viewer presses OK when asked).
(function (kit) {
    'use strict';

    kit.add({group: 'Timing', name: 'key to handler', needs: ['keyWaitMs'], timeoutMs: 120000, run: function (t) {
        var done = t.async();
        kit.waitingForKey = true;
        document.getElementById('summary').textContent = 'Press OK on the remote';
        t.onKey(function (e) {
            if (e.keyCode !== 13)
                return;
            // The event's own time stamp: when the engine made it from the key press, in
            // milliseconds since 1970 on older engines, since the page's start on newer ones.
            var delay = 0;
            if (e.timeStamp > 1e12)
                delay = kit.now() - e.timeStamp;
            else if (e.timeStamp && window.performance && performance.now)
                delay = performance.now() - e.timeStamp;
            t.check('the OK key reached the page', 13, e.keyCode);
            t.timing('keyToHandlerMs', Math.max(0, delay));
            done();
        });
        t.later(t.config.keyWaitMs, function () {
            t.skip('no OK key within ' + t.config.keyWaitMs + ' ms');
            done();
        });
    }});
})(KorvelKit);
