// StbPVR: a recording scheduled, listed, reported through event 139, changed, deleted.
(function (kit) {
    'use strict';
    var group = 'StbPVR';

    function find(list, id) {
        for (var i = 0; i < list.length; ++i) {
            if (list[i].id === id)
                return list[i];
        }
        return null;
    }

    kit.add({group: group, name: 'list', run: function (t) {
        var list = StbPVR.GetRecordsList();
        t.expect('GetRecordsList()', 'an array of {addr, duration, file, id, start, state} with a Date start', list,
                 function (v) {
                     if (!(v instanceof Array))
                         return false;
                     for (var i = 0; i < v.length; ++i) {
                         if (!(v[i].start instanceof Date) || typeof v[i].addr !== 'string' || typeof v[i].id !== 'number')
                             return false;
                     }
                     return true;
                 });
    }});

    kit.add({group: group, name: 'schedule, change and delete', needs: ['recordStream'], run: function (t) {
        var start = new Date(kit.now() + 3600 * 1000);
        start.setMilliseconds(0);
        var id = StbPVR.AddRecord(t.config.recordStream, 'kit-recording.ts', start, 60);
        t.expect('AddRecord(stream, file, in an hour, 60)', 'a recording id >= 0', id, function (v) { return v >= 0; });
        var entry = find(StbPVR.GetRecordsList(), id);
        t.expect('the recording in GetRecordsList()', 'listed with its address, file, duration and start', entry,
                 function (v) {
                     return v && v.addr === t.config.recordStream && v.file.indexOf('kit-recording.ts') >= 0 &&
                         v.duration === 60 && v.start.getTime() === start.getTime();
                 });
        t.check('SetRecordDuration(id, 120)', 0, StbPVR.SetRecordDuration(id, 120));
        t.check('SetRecordFilename(id, "kit-renamed.ts")', 0, StbPVR.SetRecordFilename(id, 'kit-renamed.ts'));
        t.expect('GetRecordFilename(id)', 'the new name', StbPVR.GetRecordFilename(id),
                 function (v) { return v.indexOf('kit-renamed.ts') >= 0; });
        var later = new Date(start.getTime() + 600 * 1000);
        t.check('SetRecordStartTime(id, a Date)', 0, StbPVR.SetRecordStartTime(id, later));
        var moved = find(StbPVR.GetRecordsList(), id);
        t.check('start after SetRecordStartTime', later.getTime(), moved ? moved.start.getTime() : null);
        t.check('DeleteRecord(id)', 0, StbPVR.DeleteRecord(id));
        t.check('the recording after DeleteRecord', null, find(StbPVR.GetRecordsList(), id));
        t.check('GetRecordStatus(deleted id)', -127, StbPVR.GetRecordStatus(id));
    }});

    kit.add({group: group, name: 'recording events', needs: ['recordStream'], timeoutMs: 20000, run: function (t) {
        var done = t.async();
        var events = 0;
        t.onEvent(function (value, code) {
            if (code === 139)
                events += 1;
        });
        var id = StbPVR.AddRecord(t.config.recordStream, 'kit-now.ts', new Date(kit.now() + 1000), 2);
        t.expect('AddRecord(stream, file, in a second, 2)', 'a recording id >= 0', id, function (v) { return v >= 0; });
        t.later(5000, function () {
            t.expect('events with code 139 while it was scheduled, recorded and done', 'at least two', events,
                     function (v) { return v >= 2; });
            var entry = find(StbPVR.GetRecordsList(), id);
            t.expect('its state after its end', 'done (2)', entry ? entry.state : null, function (v) { return v === 2; });
            StbPVR.DeleteRecord(id);
            done();
        });
    }});
})(KorvelKit);
