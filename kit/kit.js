// The conformance kit's runner: runs the case table against the box's published objects,
// shows a summary that reads from a sofa, and sends JUnit XML to the collector.
// Plain ES5 and callbacks only, so it runs on every engine a box may have.
var KorvelKit = (function () {
    'use strict';

    var config = window.KIT_CONFIG || {};
    var cases = [];
    var eventListeners = [];
    var keyListeners = [];
    var kit = {
        finished: false,
        passed: 0,
        failed: 0,
        skipped: 0,
        results: [],
        timings: {},
        posted: '',
        waitingForKey: false,
        config: config
    };

    function $(id) { return document.getElementById(id); }

    // A value's JSON text with the keys of every map in order, so maps compare by content.
    function canonical(value) {
        if (value instanceof Date)
            return value.toISOString();
        if (value instanceof Array) {
            var items = [];
            for (var i = 0; i < value.length; ++i)
                items.push(canonical(value[i]));
            return items;
        }
        if (value && typeof value === 'object') {
            var keys = [];
            for (var k in value) {
                if (value.hasOwnProperty(k))
                    keys.push(k);
            }
            keys.sort();
            var out = {};
            for (var j = 0; j < keys.length; ++j)
                out[keys[j]] = canonical(value[keys[j]]);
            return out;
        }
        return value;
    }

    function text(value) {
        if (value === undefined)
            return 'undefined';
        try {
            return JSON.stringify(canonical(value));
        } catch (e) {
            return String(value);
        }
    }

    // Values compare as their JSON texts: numbers, texts, arrays and maps alike.
    function same(a, b) {
        return text(a) === text(b);
    }

    function now() { return new Date().getTime(); }

    // Events of the box, handed to the listeners of the running case.
    function onBoxEvent(value, code) {
        var at = now();
        var listeners = eventListeners.slice();
        for (var i = 0; i < listeners.length; ++i)
            listeners[i](value, code, at);
    }

    function onKey(e) {
        var listeners = keyListeners.slice();
        for (var i = 0; i < listeners.length; ++i)
            listeners[i](e);
        if (!keyListeners.length)
            screenKey(e);
    }

    // One case's view of the kit: checks, skips, timings, waiting for events.
    function Context(kase) {
        this.kase = kase;
        this.checks = [];
        this.skipReason = '';
        this.error = '';
        this.timers = [];
        this.asyncDone = null;
        this.config = config;
    }

    Context.prototype.check = function (what, expected, got) {
        this.checks.push({what: what, expected: text(expected), got: text(got), pass: same(expected, got)});
    };

    // A check that holds when test(got) is true; expected says in words what was wanted.
    Context.prototype.expect = function (what, expected, got, test) {
        this.checks.push({what: what, expected: expected, got: text(got), pass: !!test(got)});
    };

    Context.prototype.skip = function (reason) {
        this.skipReason = reason;
    };

    Context.prototype.timing = function (name, ms) {
        kit.timings[name] = ms;
    };

    Context.prototype.onEvent = function (listener) {
        eventListeners.push(listener);
    };

    Context.prototype.onKey = function (listener) {
        keyListeners.push(listener);
    };

    Context.prototype.later = function (ms, fn) {
        var self = this;
        this.timers.push(setTimeout(function () { self.guard(fn); }, ms));
    };

    // Marks the case as running on after run() returns; call the function it returns
    // when the case has seen what it waits for.
    Context.prototype.async = function () {
        var self = this;
        var finished = false;
        return function () {
            if (finished)
                return;
            finished = true;
            if (self.asyncDone)
                self.asyncDone();
        };
    };

    Context.prototype.guard = function (fn) {
        try {
            fn();
        } catch (e) {
            this.error = 'threw ' + (e && e.message ? e.message : String(e));
            if (this.asyncDone)
                this.asyncDone();
        }
    };

    Context.prototype.cleanUp = function () {
        for (var i = 0; i < this.timers.length; ++i)
            clearTimeout(this.timers[i]);
        eventListeners = [];
        keyListeners = [];
        kit.waitingForKey = false;
    };

    function missingNeeds(kase) {
        var needs = kase.needs || [];
        var missing = [];
        for (var i = 0; i < needs.length; ++i) {
            if (!config[needs[i]])
                missing.push(needs[i]);
        }
        return missing;
    }

    function record(kase, context, started) {
        var result = {
            group: kase.group,
            name: kase.name,
            ms: now() - started,
            checks: context.checks,
            status: 'passed',
            message: ''
        };
        var missing = missingNeeds(kase);
        if (missing.length) {
            result.status = 'skipped';
            result.message = 'not configured: ' + missing.join(', ');
        } else if (context.error) {
            result.status = 'failed';
            result.message = context.error;
        } else if (context.skipReason) {
            result.status = 'skipped';
            result.message = context.skipReason;
        } else if (!context.checks.length) {
            result.status = 'failed';
            result.message = 'checked nothing';
        } else {
            for (var i = 0; i < context.checks.length; ++i) {
                var c = context.checks[i];
                if (!c.pass) {
                    result.status = 'failed';
                    result.message = c.what + ': expected ' + c.expected + ', got ' + c.got;
                    break;
                }
            }
        }
        kit.results.push(result);
        kit[result.status] += 1;
    }

    function runCase(index, whenDone) {
        if (index >= cases.length) {
            whenDone();
            return;
        }
        var kase = cases[index];
        var context = new Context(kase);
        var started = now();
        var finished = false;
        showProgress(kase, index);

        function finish() {
            if (finished)
                return;
            finished = true;
            context.cleanUp();
            record(kase, context, started);
            // Lets the page paint and the box breathe between cases.
            setTimeout(function () { runCase(index + 1, whenDone); }, 0);
        }

        if (missingNeeds(kase).length) {
            finish();
            return;
        }
        var waits = false;
        var originalAsync = context.async;
        context.async = function () {
            waits = true;
            return originalAsync.call(context);
        };
        context.asyncDone = finish;
        context.guard(function () { kase.run(context); });
        if (!waits || context.error) {
            finish();
            return;
        }
        context.timers.push(setTimeout(function () {
            context.error = context.error || ('no answer within ' + (kase.timeoutMs || 15000) + ' ms');
            finish();
        }, kase.timeoutMs || 15000));
    }

    function xml(value) {
        return String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
            .replace(/"/g, '&quot;').replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f]/g, '?');
    }

    function checksText(result) {
        var lines = [];
        for (var i = 0; i < result.checks.length; ++i) {
            var c = result.checks[i];
            lines.push((c.pass ? 'ok   ' : 'FAIL ') + c.what + ': expected ' + c.expected + ', got ' + c.got);
        }
        return lines.join('\n');
    }

    // JUnit XML: one suite per group, the box and the timing figures as properties.
    function junit() {
        var groups = [];
        var byGroup = {};
        for (var i = 0; i < kit.results.length; ++i) {
            var r = kit.results[i];
            if (!byGroup[r.group]) {
                byGroup[r.group] = [];
                groups.push(r.group);
            }
            byGroup[r.group].push(r);
        }
        var properties = '    <properties>\n' +
            '      <property name="box" value="' + xml(config.box || '') + '"/>\n' +
            '      <property name="userAgent" value="' + xml(navigator.userAgent) + '"/>\n';
        if (window.StbDisplay) {
            properties += '      <property name="model" value="' + xml(StbDisplay.DeviceModel) + '"/>\n' +
                '      <property name="firmware" value="' + xml(StbDisplay.FirmwareVersion) + '"/>\n';
        }
        for (var name in kit.timings) {
            if (kit.timings.hasOwnProperty(name))
                properties += '      <property name="timing.' + xml(name) + '" value="' + kit.timings[name] + '"/>\n';
        }
        properties += '    </properties>\n';
        var out = '<?xml version="1.0" encoding="UTF-8"?>\n' +
            '<testsuites name="Korvel conformance kit" tests="' + kit.results.length + '" failures="' + kit.failed +
            '" skipped="' + kit.skipped + '">\n';
        for (var g = 0; g < groups.length; ++g) {
            var list = byGroup[groups[g]];
            var failures = 0, skipped = 0, seconds = 0;
            for (var j = 0; j < list.length; ++j) {
                failures += list[j].status === 'failed' ? 1 : 0;
                skipped += list[j].status === 'skipped' ? 1 : 0;
                seconds += list[j].ms / 1000;
            }
            out += '  <testsuite name="' + xml(groups[g]) + '" tests="' + list.length + '" failures="' + failures +
                '" skipped="' + skipped + '" time="' + seconds.toFixed(3) + '">\n' + properties;
            for (var k = 0; k < list.length; ++k) {
                var c = list[k];
                out += '    <testcase classname="kit.' + xml(c.group) + '" name="' + xml(c.name) + '" time="' +
                    (c.ms / 1000).toFixed(3) + '">\n';
                if (c.status === 'failed')
                    out += '      <failure message="' + xml(c.message) + '">' + xml(checksText(c)) + '</failure>\n';
                else if (c.status === 'skipped')
                    out += '      <skipped message="' + xml(c.message) + '"/>\n';
                out += '      <system-out>' + xml(checksText(c)) + '</system-out>\n    </testcase>\n';
            }
            out += '  </testsuite>\n';
        }
        return out + '</testsuites>\n';
    }

    function post(whenDone) {
        if (!config.collector) {
            kit.posted = 'not configured';
            whenDone();
            return;
        }
        var request = new XMLHttpRequest();
        var url = config.collector + (config.collector.indexOf('?') < 0 ? '?' : '&') + 'box=' +
            encodeURIComponent(config.box || 'box');
        request.onreadystatechange = function () {
            if (request.readyState !== 4)
                return;
            kit.posted = request.status >= 200 && request.status < 300 ? 'sent'
                                                                          : 'failed (HTTP ' + request.status + ')';
            whenDone();
        };
        try {
            request.open('POST', url, true);
            request.setRequestHeader('Content-Type', 'application/xml; charset=utf-8');
            request.send(junit());
        } catch (e) {
            kit.posted = 'failed (' + e.message + ')';
            whenDone();
        }
    }

    // The screen.
    var cursor = 0;

    function showProgress(kase, index) {
        $('summary').textContent = 'Running ' + (index + 1) + ' of ' + cases.length + ': ' + kase.group + ' / ' +
            kase.name;
    }

    function showResults() {
        $('summary').innerHTML = '<span class="passed">' + kit.passed + ' passed</span> <span class="failed">' +
            kit.failed + ' failed</span> <span class="skipped">' + kit.skipped + ' skipped</span>';
        $('posted').textContent = 'Results: ' + kit.posted + (config.collector ? ' to ' + config.collector : '');
        var failures = [];
        for (var i = 0; i < kit.results.length; ++i) {
            if (kit.results[i].status !== 'passed')
                failures.push(kit.results[i]);
        }
        var list = $('failures');
        list.innerHTML = '';
        if (cursor >= failures.length)
            cursor = Math.max(0, failures.length - 1);
        for (var j = 0; j < failures.length; ++j) {
            var item = document.createElement('li');
            item.className = failures[j].status + (j === cursor ? ' cursor' : '');
            item.textContent = failures[j].group + ' / ' + failures[j].name + ': ' + failures[j].message;
            list.appendChild(item);
        }
        var current = list.childNodes[cursor];
        if (current && current.scrollIntoView)
            current.scrollIntoView(false);
        $('help').textContent = 'Up/Down: move through the list   OK: run again';
    }

    function screenKey(e) {
        if (!kit.finished)
            return;
        if (e.keyCode === 38) {
            cursor = Math.max(0, cursor - 1);
            showResults();
        } else if (e.keyCode === 40) {
            cursor += 1;
            showResults();
        } else if (e.keyCode === 13) {
            start();
        }
    }

    // The results on the box's debug output too, for a serial console or a log.
    function report() {
        if (!window.StbDisplay)
            return;
        for (var i = 0; i < kit.results.length; ++i) {
            var r = kit.results[i];
            if (r.status !== 'passed')
                StbDisplay.Debug('kit: ' + r.status + ': ' + r.group + ' / ' + r.name + ': ' + r.message);
        }
        StbDisplay.Debug('kit: ' + kit.passed + ' passed, ' + kit.failed + ' failed, ' + kit.skipped +
                         ' skipped; results ' + kit.posted);
    }

    function start() {
        kit.finished = false;
        kit.passed = kit.failed = kit.skipped = 0;
        kit.results = [];
        kit.timings = {};
        kit.posted = '';
        cursor = 0;
        $('failures').innerHTML = '';
        $('posted').textContent = '';
        $('help').textContent = '';
        $('title').textContent = 'Conformance kit: ' + (config.box || 'box');
        runCase(0, function () {
            post(function () {
                kit.finished = true;
                report();
                showResults();
            });
        });
    }

    kit.add = function (kase) { cases.push(kase); };
    kit.same = same;
    kit.text = text;
    kit.now = now;
    kit.junit = junit;
    kit.start = start;
    kit.onBoxEvent = onBoxEvent;

    window.addEventListener('load', function () {
        if (window.StbMedia)
            StbMedia.SetEventCallback(onBoxEvent);
        document.addEventListener('keydown', onKey, false);
        start();
    }, false);

    return kit;
})();
