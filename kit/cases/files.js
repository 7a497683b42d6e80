// Listings of the kit's prepared folder on the storage, the path rules, and scripts.
(function (kit) {
    'use strict';
    var group = 'Files';

    kit.add({group: group, name: 'listings of the prepared folder', needs: ['storageFolder'], run: function (t) {
        var dir = t.config.storageFolder;
        t.check('StbDisplay.ListDirs(folder)', ['.', '..', 'sub'], StbDisplay.ListDirs(dir));
        t.check('StbDisplay.ListFiles(folder)', ['B.txt', 'a.txt'], StbDisplay.ListFiles(dir));
        t.check('StbDisplay.ListFiles(folder/sub)', ['c.txt'], StbDisplay.ListFiles(dir + '/sub'));
        t.check('StbDisplay.ListFiles(a folder that does not exist)', [], StbDisplay.ListFiles(dir + '/no-such-folder'));
        t.check('stb_display.ListFiles("/" + folder) as JSON', ['B.txt', 'a.txt'],
                JSON.parse(stb_display.ListFiles('/' + dir).replace(/,\n\]$/, ']')));
    }});

    kit.add({group: group, name: 'paths that leave the storage', run: function (t) {
        t.check('ListDirs("..")', {status: 'FAIL', message: '..No such directory', code: '45'}, StbDisplay.ListDirs('..'));
        t.check('ListFiles("../../etc")', {status: 'FAIL', message: '../../etc' + 'No such directory', code: '45'},
                StbDisplay.ListFiles('../../etc'));
        t.check('stb_display.ListDirs("/..")', '[\n]', stb_display.ListDirs('/..'));
    }});

    kit.add({group: group, name: 'scripts', run: function (t) {
        var missing = StbDisplay.ExecBlocking('kit-no-such-script', '');
        t.check('ExecBlocking of a missing script: status', 'FAIL', missing.status);
        t.expect('ExecBlocking of a missing script: code', '40 (or "41" without a scripts directory)', missing.code,
                 function (v) { return v === 40 || v === '41'; });
        t.expect('ExecBlocking("../kit", "")', 'refused', StbDisplay.ExecBlocking('../kit', '').status,
                 function (v) { return v === 'FAIL'; });
    }});

    kit.add({group: group, name: 'debug-level switch', needs: ['debugScript'], timeoutMs: 10000, run: function (t) {
        var done = t.async();
        var on = StbDisplay.ExecBlocking(t.config.debugScript, '1');
        t.check('ExecBlocking(debug script, "1")', {status: 'OK', exit: 0}, {status: on.status, exit: on.exit});
        // The level file is watched: give the watcher a moment, then the calls must answer
        // as they do without tracing.
        t.later(500, function () {
            t.check('APIVersion with tracing on', 'v1.2', StbDisplay.APIVersion);
            var id = StbMedia.CreatePlayer();
            t.expect('CreatePlayer() with tracing on', 'an id >= 0', id, function (v) { return v >= 0; });
            t.check('SetVolume with tracing on', 0, StbMedia.SetVolume(id, 20));
            t.check('GetVolume with tracing on', 20, StbMedia.GetVolume(id));
            StbMedia.ClosePlayer(id);
            var off = StbDisplay.ExecBlocking(t.config.debugScript, '0');
            t.check('ExecBlocking(debug script, "0")', {status: 'OK', exit: 0}, {status: off.status, exit: off.exit});
            done();
        });
    }});
})(KorvelKit);
