// StbDisplay: the graphics plane, chroma key, layouts, boot parameters, device texts.
(function (kit) {
    'use strict';
    var group = 'StbDisplay';

    function isNumber(v) { return typeof v === 'number' && v === Math.floor(v); }

    kit.add({group: group, name: 'APIVersion', run: function (t) {
        t.check('StbDisplay.APIVersion', 'v1.2', StbDisplay.APIVersion);
    }});

    kit.add({group: group, name: 'device texts', run: function (t) {
        var texts = ['DeviceModel', 'FirmwareVersion', 'SerialNumber', 'EthernetHardwareAddress', 'IpAddress'];
        for (var i = 0; i < texts.length; ++i)
            t.expect('StbDisplay.' + texts[i], 'a text', StbDisplay[texts[i]], function (v) { return typeof v === 'string'; });
        t.expect('StbDisplay.DeviceModel', 'the device model, not the fallback "????"', StbDisplay.DeviceModel,
                 function (v) { return v !== '????' && v.length > 0; });
        t.expect('StbDisplay.EthernetHardwareAddress', 'lower case', StbDisplay.EthernetHardwareAddress,
                 function (v) { return v === v.toLowerCase(); });
    }});

    kit.add({group: group, name: 'graphics viewport', run: function (t) {
        var v = StbDisplay.GetGraphicsViewport();
        t.check('GetGraphicsViewport().status', 'OK', v.status);
        t.expect('GetGraphicsViewport() rectangle', 'x, y, width, height as numbers', v, function (r) {
            return isNumber(r.x) && isNumber(r.y) && isNumber(r.width) && isNumber(r.height);
        });
        t.check('SetGraphicsViewport(same rectangle)', 0, StbDisplay.SetGraphicsViewport(v.x, v.y, v.width, v.height));
    }});

    kit.add({group: group, name: 'alpha level', run: function (t) {
        var before = StbDisplay.GetAlphaLevel();
        t.check('SetAlphaLevel(200)', 0, StbDisplay.SetAlphaLevel(200));
        t.check('GetAlphaLevel() after 200', 200, StbDisplay.GetAlphaLevel());
        t.check('SetAlphaLevel(back)', 0, StbDisplay.SetAlphaLevel(before < 0 ? 255 : before));
    }});

    kit.add({group: group, name: 'graphics visible', run: function (t) {
        t.check('IsGraphicsVisible()', 1, StbDisplay.IsGraphicsVisible());
        t.check('SetGraphicsVisible(1)', 0, StbDisplay.SetGraphicsVisible(1));
    }});

    kit.add({group: group, name: 'chroma key', run: function (t) {
        t.check('SetChromaKey(0x123456)', 0, StbDisplay.SetChromaKey(0x123456));
        t.check('GetChromaKey()', 0x123456, StbDisplay.GetChromaKey());
        t.check('SetChromaKey with a top byte', 0, StbDisplay.SetChromaKey(0x7f654321));
        t.check('GetChromaKey() ignores the top byte', 0x654321, StbDisplay.GetChromaKey());
        t.check('SetChromaKeyEnable(1)', 0, StbDisplay.SetChromaKeyEnable(1));
        t.check('IsChromaKeyEnable() after 1', 1, StbDisplay.IsChromaKeyEnable());
        t.check('SetChromaKeyEnable(0)', 0, StbDisplay.SetChromaKeyEnable(0));
        t.check('IsChromaKeyEnable() after 0', 0, StbDisplay.IsChromaKeyEnable());
    }});

    kit.add({group: group, name: 'layouts', run: function (t) {
        var layout = StbDisplay.GetCurrentRMLayout();
        t.expect('GetCurrentRMLayout()', 'a layout number >= 0', layout, function (v) { return isNumber(v) && v >= 0; });
        t.check('SetCurrentRMLayout(same)', 0, StbDisplay.SetCurrentRMLayout(layout));
        t.check('GetCurrentRMLayout() again', layout, StbDisplay.GetCurrentRMLayout());
    }});

    kit.add({group: group, name: 'output order and state', run: function (t) {
        var order = StbDisplay.GetOrder();
        t.expect('GetOrder()', 'an array of numbers', order, function (v) {
            if (!(v instanceof Array))
                return false;
            for (var i = 0; i < v.length; ++i) {
                if (!isNumber(v[i]))
                    return false;
            }
            return true;
        });
        t.check('SetOrder(same)', 0, StbDisplay.SetOrder(order));
        t.check('GetOrder() again', order, StbDisplay.GetOrder());
        t.expect('IsOutportsEnabled()', '0 or 1', StbDisplay.IsOutportsEnabled(), function (v) { return v === 0 || v === 1; });
        t.check('GetHdmiState() with HDMI plugged in', 1, StbDisplay.GetHdmiState());
    }});

    kit.add({group: group, name: 'boot parameters', run: function (t) {
        var dfbres = StbDisplay.GetBootParamValue('dfbres');
        t.expect('GetBootParamValue("dfbres")', 'WIDTHxHEIGHT', dfbres, function (v) { return /^[0-9]+x[0-9]+$/.test(v); });
        t.check('SetBootParamValue("dfbres", "1280X720")', 1, StbDisplay.SetBootParamValue('dfbres', '1280X720'));
        t.check('SetBootParamValue("dfbres", "x720")', 1, StbDisplay.SetBootParamValue('dfbres', 'x720'));
        t.check('SetBootParamValue of an unknown key', 1, StbDisplay.SetBootParamValue('kit_unknown_key', '1'));
        t.check('SetBootParamValue in other letter case', 1, StbDisplay.SetBootParamValue('HDMI_CONFIG', 'auto'));
        t.check('GetBootParamValue("dfbres") unchanged', dfbres, StbDisplay.GetBootParamValue('dfbres'));
        var udp = StbDisplay.GetBootParamValue('buf_time_udp');
        t.expect('GetBootParamValue("buf_time_udp")', 'a text', udp, function (v) { return typeof v === 'string'; });
        t.check('SetBootParamValue("buf_time_udp", same)', 0, StbDisplay.SetBootParamValue('buf_time_udp', udp || '500'));
    }});

    kit.add({group: group, name: 'boot parameters synchronised', timeoutMs: 10000, run: function (t) {
        var done = t.async();
        var started = kit.now();
        t.onEvent(function (value, code, at) {
            if (code !== 137)
                return;
            t.timing('syncToEventMs', at - started);
            t.check('event code after SyncBootParams()', 137, code);
            done();
        });
        t.check('SyncBootParams()', 0, StbDisplay.SyncBootParams());
    }});

    kit.add({group: group, name: 'logging and key period', run: function (t) {
        t.check('Log("conformance kit")', 0, StbDisplay.Log('conformance kit'));
        t.check('Debug("conformance kit")', 0, StbDisplay.Debug('conformance kit'));
        t.check('SetKeyEventPeriod(0)', 0, StbDisplay.SetKeyEventPeriod(0));
        t.check('EnableHtml5LocalStorage(true)', 0, StbDisplay.EnableHtml5LocalStorage(true));
    }});
})(KorvelKit);
