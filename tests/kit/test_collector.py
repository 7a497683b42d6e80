"""The kit's collector over loopback: real POSTs, the files it keeps, what it refuses."""

import csv
import importlib.util
import json
import os
import pathlib
import tempfile
import threading
import unittest
import urllib.error
import urllib.request

HERE = pathlib.Path(__file__).resolve().parent
_source = importlib.util.spec_from_file_location("collector", HERE.parent.parent / "kit" / "collector" / "kit-collector.py")
collector = importlib.util.module_from_spec(_source)
_source.loader.exec_module(collector)

JUNIT = b"""<?xml version="1.0" encoding="UTF-8"?>
<testsuites name="Korvel conformance kit" tests="3" failures="1" skipped="1">
  <testsuite name="StbMedia" tests="3" failures="1" skipped="1" time="0.5">
    <properties>
      <property name="box" value="lab-1"/>
      <property name="model" value="MB420"/>
      <property name="firmware" value="2.4.1"/>
      <property name="timing.playToFirstStateMs" value="42"/>
      <property name="timing.keyToHandlerMs" value="3"/>
    </properties>
    <testcase classname="kit.StbMedia" name="volume" time="0.1"/>
    <testcase classname="kit.StbMedia" name="tracks" time="0.1"><failure message="x">x</failure></testcase>
    <testcase classname="kit.StbMedia" name="stream" time="0.1"><skipped message="not configured"/></testcase>
  </testsuite>
</testsuites>
"""


class CollectorTest(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.TemporaryDirectory()
        self.lines = []
        self.server = collector.Collector(("127.0.0.1", 0), self.out.name, self.lines.append)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        self.out.cleanup()

    def post(self, query, body, content_type="application/xml"):
        request = urllib.request.Request(self.base + "/results" + query, data=body, method="POST",
                                         headers={"Content-Type": content_type})
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, answer.read().decode()
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode()

    def test_a_run_is_kept_per_box_with_its_figures(self):
        status, text = self.post("?box=lab-1", JUNIT)
        self.assertEqual(status, 201, text)
        run = json.loads(text)["run"]
        folder = pathlib.Path(self.out.name, "lab-1")
        self.assertEqual((folder / (run + ".xml")).read_bytes(), JUNIT)
        summary = json.loads((folder / (run + ".timing.json")).read_text())
        self.assertEqual((summary["tests"], summary["failures"], summary["skipped"]), (3, 1, 1))
        self.assertEqual(summary["timings"], {"playToFirstStateMs": 42, "keyToHandlerMs": 3})
        self.assertEqual(summary["firmware"], "2.4.1")
        self.assertEqual(len(self.lines), 1)

    def test_figures_are_numbers(self):
        body = JUNIT.replace(b'"timing.keyToHandlerMs" value="3"', b'"timing.keyToHandlerMs" value="2.5"')
        body = body.replace(b'"timing.playToFirstStateMs" value="42"', b'"timing.playToFirstStateMs" value="NaN"')
        status, text = self.post("?box=lab-1", body)
        self.assertEqual(status, 201, text)
        run = json.loads(text)["run"]
        summary = json.loads(pathlib.Path(self.out.name, "lab-1", run + ".timing.json").read_text())
        # NaN is no JSON: a figure that is no number is null.
        self.assertEqual(summary["timings"], {"playToFirstStateMs": None, "keyToHandlerMs": 2.5})

    def test_runs_of_several_boxes_in_one_table(self):
        self.assertEqual(self.post("?box=lab-1", JUNIT)[0], 201)
        self.assertEqual(self.post("?box=lab-1", JUNIT)[0], 201)
        other = JUNIT.replace(b'"timing.keyToHandlerMs" value="3"', b'"timing.eventMs" value="7"')
        self.assertEqual(self.post("?box=lab-2", other)[0], 201)
        self.assertEqual(len(list(pathlib.Path(self.out.name, "lab-1").glob("*.xml"))), 2)
        with open(os.path.join(self.out.name, "timings.csv"), newline="") as table:
            rows = list(csv.DictReader(table))
        self.assertEqual([r["box"] for r in rows], ["lab-1", "lab-1", "lab-2"])
        self.assertEqual(rows[0]["keyToHandlerMs"], "3")
        self.assertEqual(rows[2]["eventMs"], "7")
        self.assertEqual(rows[2]["keyToHandlerMs"], "")
        with urllib.request.urlopen(self.base + "/", timeout=10) as answer:
            listing = answer.read().decode()
        self.assertEqual(listing.count("3 tests, 1 failed, 1 skipped"), 3)

    def test_refused(self):
        cases = [
            ("a box name that leaves the folder", "?box=../etc", JUNIT, 400),
            ("a hidden box name", "?box=.lab", JUNIT, 400),
            ("no box name", "", JUNIT, 400),
            ("not XML", "?box=lab-1", b"hello", 400),
            ("XML that is not JUnit", "?box=lab-1", b"<html/>", 400),
        ]
        for what, query, body, status in cases:
            with self.subTest(what):
                self.assertEqual(self.post(query, body)[0], status)
        self.assertEqual(os.listdir(self.out.name), [])

    def test_a_body_too_large_is_refused_unread(self):
        request = urllib.request.Request(self.base + "/results?box=lab-1", data=b"x", method="POST",
                                         headers={"Content-Length": str(collector.MAX_BODY + 1)})
        with self.assertRaises(urllib.error.HTTPError) as answer:
            urllib.request.urlopen(request, timeout=10)
        self.assertEqual(answer.exception.code, 413)

    def test_a_page_from_elsewhere_may_post(self):
        request = urllib.request.Request(self.base + "/results?box=lab-1", method="OPTIONS")
        with urllib.request.urlopen(request, timeout=10) as answer:
            self.assertEqual(answer.status, 204)
            self.assertEqual(answer.headers["Access-Control-Allow-Origin"], "*")
            self.assertIn("Content-Type", answer.headers["Access-Control-Allow-Headers"])


if __name__ == "__main__":
    unittest.main()
