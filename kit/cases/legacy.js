// The legacy objects: their texts parse as JSON, their fixed values.
(function (kit) {
    'use strict';
    var group = 'Legacy';
    var UNKNOWN = 2147480000;

    // Lists end every entry with a comma, the last one too.
    function parseList(text) {
        return JSON.parse(text.replace(/,\n\]$/, ']'));
    }

    kit.add({group: group, name: 'stb_media texts', run: function (t) {
        var id = stb_media.CreatePlayer();
        t.expect('stb_media.CreatePlayer()', 'an id >= 0', id, function (v) { return v >= 0; });
        var lists = ['GetVideoTrackList', 'GetAudioTrackList', 'GetSubtitleTrackList'];
        for (var i = 0; i < lists.length; ++i) {
            var list = stb_media[lists[i]](id);
            t.expect('stb_media.' + lists[i] + '(id)', 'a list text that parses, every value a text', list,
                     function (v) {
                         try {
                             var parsed = parseList(v);
                             for (var j = 0; j < parsed.length; ++j) {
                                 if (typeof parsed[j].id !== 'string' || typeof parsed[j].descr !== 'string')
                                     return false;
                             }
                             return /^\[\n/.test(v) && /\]$/.test(v);
                         } catch (e) {
                             return false;
                         }
                     });
        }
        t.expect('stb_media.GetPlayerViewPort(id)', '{"x":"..","y":"..","width":"..","height":".."}',
                 stb_media.GetPlayerViewPort(id), function (v) {
                     var r = JSON.parse(v);
                     return typeof r.x === 'string' && typeof r.height === 'string';
                 });
        t.expect('stb_media.getEventDescription()', '{"id":"..","type":".."}', stb_media.getEventDescription(),
                 function (v) {
                     var r = JSON.parse(v);
                     return typeof r.id === 'string' && typeof r.type === 'string';
                 });
        t.check('stb_media.ClosePlayer(id)', 0, stb_media.ClosePlayer(id));
    }});

    kit.add({group: group, name: 'stb_media answers for an unknown player', run: function (t) {
        t.check('stb_media.GetAudioTrackList(unknown)', '{"errordescr":"Invalid Id"}', stb_media.GetAudioTrackList(UNKNOWN));
        t.check('stb_media.GetPlayerViewPort(unknown)', '{"errordescr" : "Invalid Id"}', stb_media.GetPlayerViewPort(UNKNOWN));
        t.check('stb_media.GetLastMulticastEvent(unknown)', '{"errordescr" : "Invalid Id"}',
                stb_media.GetLastMulticastEvent(UNKNOWN));
    }});

    kit.add({group: group, name: 'stb_display values', run: function (t) {
        t.check('stb_display.model', 'MB420', stb_display.model);
        t.check('stb_display.browserVersion', 'Qt/Webkit 4.7.0', stb_display.browserVersion);
        t.check('stb_display.SerialNumber', '00000001', stb_display.SerialNumber);
        var viewport = JSON.parse(stb_display.getGraphicsViewport());
        t.expect('stb_display.getGraphicsViewport()', 'x, y, width, height as texts', viewport,
                 function (v) { return typeof v.x === 'string' && typeof v.width === 'string'; });
        t.expect('stb_display.ListDirs("")', 'a list text that parses', stb_display.ListDirs(''), function (v) {
            try {
                return parseList(v) instanceof Array;
            } catch (e) {
                return false;
            }
        });
        t.check('stb_display.SetBootParamValue("hdmi_config", ...)', 1, stb_display.SetBootParamValue('hdmi_config', 'auto'));
    }});
})(KorvelKit);
