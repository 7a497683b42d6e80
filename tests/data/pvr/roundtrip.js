// A portal's round trip: schedule, list, change, delete, clean up.
(function() {
    var steps = [];
    function list() {
        return StbPVR.GetRecordsList().map(function(r) {
            return [r.id, r.addr, r.file, r.start.getTime() / 1000, r.duration, r.state].join(' ');
        });
    }
    var a = StbPVR.AddRecord('udp://239.0.0.1:1234', 'one.ts', new Date(Date.UTC(2024, 0, 1)), 60);
    var b = StbPVR.AddRecord('udp://239.0.0.2:1234', 'two.ts', new Date(Date.UTC(2024, 0, 2)), 90);
    steps.push(list());
    steps.push([StbPVR.SetRecordStartTime(a, '2024-03-01T12:00:00Z'),
                StbPVR.SetRecordDuration(a, 30),
                StbPVR.SetRecordFilename(a, 'uno.ts'),
                StbPVR.SetRecordUrl(a, 'rtsp://cam/1')]);
    steps.push(list());
    steps.push(StbPVR.DeleteRecord(b), StbPVR.DeleteRecord(b));
    steps.push(list());
    StbPVR.CleanUpRecords();
    steps.push(list());
    return steps;
})()
