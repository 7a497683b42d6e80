"""The conformance kit run whole on the emulated box under stbhost, its results sent to the
collector over loopback: a clean run passes, a failure forced in the device file shows in
the JUnit file and in stbhost's exit status.

    test_kit.py STBHOST
"""

import importlib.util
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
STBHOST = None

_source = importlib.util.spec_from_file_location("collector", SOURCE / "kit" / "collector" / "kit-collector.py")
collector = importlib.util.module_from_spec(_source)
_source.loader.exec_module(collector)

SCRIPT = """# the whole kit, then fail the run when a case failed
wait KorvelKit.finished 240000
eval KorvelKit.passed + " passed, " + KorvelKit.failed + " failed, " + KorvelKit.skipped + " skipped"
wait KorvelKit.failed === 0 1
quit 0
"""


class KitTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        work = pathlib.Path(self.work.name)
        self.results = work / "results"
        self.server = collector.Collector(("127.0.0.1", 0), str(self.results))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

        root = work / "root"
        shutil.copytree(SOURCE / "kit" / "box", root, symlinks=True)
        (root / "etc").mkdir(parents=True, exist_ok=True)
        portal = work / "kit"
        shutil.copytree(SOURCE / "kit", portal, ignore=shutil.ignore_patterns("box", "collector"))
        self.portal = portal
        self.write_config(key_wait_ms=0)
        plugin = work / "plugin"
        plugin.mkdir()
        (plugin / "PluginManifest.xml").write_text(
            '<!DOCTYPE korvel_mb420_plugin_configuration>\n<plugin_config>\n'
            '  <page type="homepage" src="%s"/>\n'
            '  <size type="resolution" width="1280" height="720"/>\n</plugin_config>\n'
            % (portal / "index.html").as_uri())
        (work / "kit.script").write_text(SCRIPT)
        self.work_path = work

    def write_config(self, key_wait_ms):
        (self.portal / "kit-config.js").write_text("var KIT_CONFIG = " + json.dumps({
            "box": "emulated",
            "collector": "http://127.0.0.1:%d/results" % self.server.server_address[1],
            "stream": "udp://239.1.1.1:1234",
            "storageFolder": "kit",
            "recordStream": "udp://239.1.1.2:1234",
            "debugScript": "kit-debug.sh",
            "keyWaitMs": key_wait_ms,
            "playTimeoutMs": 10000,
        }) + ";\n")

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        self.work.cleanup()

    def run_kit(self, device):
        work = self.work_path
        (work / "device.json").write_text(json.dumps(device))
        run = subprocess.run(
            [STBHOST, "--root", str(work / "root"), "--device", str(work / "device.json"),
             "--script", str(work / "kit.script"), str(work / "plugin")],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        runs = sorted((self.results / "emulated").glob("*.xml")) if (self.results / "emulated").exists() else []
        return run, runs

    def cases(self, junit):
        root = ElementTree.parse(junit).getroot()
        found = {}
        for case in root.iter("testcase"):
            status = "failed" if case.find("failure") is not None else (
                "skipped" if case.find("skipped") is not None else "passed")
            found[case.get("classname") + " " + case.get("name")] = (status, case)
        return root, found

    def test_a_clean_box_passes(self):
        run, runs = self.run_kit(DEVICE)
        output = run.stdout.decode(errors="replace") + run.stderr.decode(errors="replace")
        self.assertEqual(len(runs), 1, output)
        root, cases = self.cases(runs[0])
        failed = {name: case.find("failure").get("message") for name, (status, case) in cases.items()
                  if status == "failed"}
        self.assertEqual(failed, {}, output[-4000:])
        self.assertEqual(run.returncode, 0, output[-4000:])
        # Only the key timing needs a viewer; everything else ran.
        skipped = sorted(name for name, (status, _) in cases.items() if status == "skipped")
        self.assertEqual(skipped, ["kit.Timing key to handler"])
        self.assertGreater(int(root.get("tests")), 30)
        timings = json.loads(runs[0].with_suffix(".timing.json").read_text())["timings"]
        for figure in ("playToFirstStateMs", "playToFirstPositionMs", "libraryEventToCallbackMs", "syncToEventMs"):
            self.assertIsInstance(timings.get(figure), (int, float), figure)
        self.assertIn("debugkit: ", run.stdout.decode(errors="replace"))

    def test_a_forced_failure_shows_in_the_results_and_the_status(self):
        device = dict(DEVICE)
        device["results"] = {"KVL_GetGraphicsAlphaLevel": -5}
        # The OK press the key case asks for, by script, as docs/kit.md shows.
        self.write_config(key_wait_ms=60000)
        (self.work_path / "kit.script").write_text(
            "wait KorvelKit.waitingForKey 240000\nkey ok\n" + SCRIPT)
        run, runs = self.run_kit(device)
        output = run.stdout.decode(errors="replace") + run.stderr.decode(errors="replace")
        self.assertEqual(len(runs), 1, output)
        _, cases = self.cases(runs[0])
        status, case = cases["kit.StbDisplay alpha level"]
        self.assertEqual(status, "failed")
        self.assertIn("GetAlphaLevel() after 200: expected 200, got -5", case.find("failure").get("message"))
        self.assertEqual(cases["kit.Timing key to handler"][0], "passed", output[-4000:])
        timings = json.loads(runs[0].with_suffix(".timing.json").read_text())["timings"]
        self.assertIsInstance(timings.get("keyToHandlerMs"), (int, float))
        self.assertNotEqual(run.returncode, 0)


DEVICE = {
    "model": "MB420",
    "firmware": "kit-test",
    "playerDefaults": {
        "videoTracks": [{"id": 256, "descr": "H.264", "supported": 1}],
        "audioTracks": [{"id": 257, "descr": "eng", "supported": 1}, {"id": 258, "descr": "deu", "supported": 1}],
        "subtitleTracks": [{"id": 260, "descr": "eng", "supported": 1, "encoding": 0}],
        "teletextTracks": [{"id": 262, "descr": "Teletext", "supported": 1}],
    },
}


if __name__ == "__main__":
    STBHOST = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("KORVEL_STBHOST")
    if not STBHOST:
        sys.exit("usage: test_kit.py STBHOST")
    unittest.main()
