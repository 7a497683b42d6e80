#!/usr/bin/env python3
"""Receives the conformance kit's results from boxes and keeps them, one file per box and run.

    kit-collector.py [--bind ADDRESS] [--port PORT] [--out DIR]

A box POSTs its JUnit XML to http://ADDRESS:PORT/results?box=NAME. The collector writes
DIR/NAME/RUN.xml (RUN: the time it arrived, UTC), DIR/NAME/RUN.timing.json with the run's
counts and timing figures, and appends the same figures to DIR/timings.csv, so firmwares can
be compared side by side. GET / lists what has arrived. Python's standard library only.
"""

import argparse
import csv
import datetime
import http.server
import json
import math
import os
import re
import sys
import threading
import urllib.parse
import xml.etree.ElementTree as ElementTree

# A run's results are a few hundred kilobytes; anything far larger is not the kit's.
MAX_BODY = 8 * 1024 * 1024
# Box names become folder names: letters, digits, dot, dash and underscore, no leading dot.
BOX_NAME = re.compile(r"^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$")
CSV_FIELDS = ["box", "run", "model", "firmware", "tests", "failures", "skipped"]


class Store:
    """Where runs go; one lock, since boxes may report at the same time."""

    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.lock = threading.Lock()
        os.makedirs(self.root, exist_ok=True)

    def save(self, box, body):
        summary = summarise(body)
        with self.lock:
            folder = os.path.join(self.root, box)
            os.makedirs(folder, exist_ok=True)
            stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%S.%fZ")
            run = stamp
            for n in range(1, 1000):
                try:
                    # Never overwrite: exclusive creation, a suffix when two runs share a time.
                    with open(os.path.join(folder, run + ".xml"), "xb") as out:
                        out.write(body)
                    break
                except FileExistsError:
                    run = "%s-%d" % (stamp, n)
            else:
                raise OSError("no free run name in " + folder)
            summary.update({"box": box, "run": run})
            with open(os.path.join(folder, run + ".timing.json"), "w", encoding="utf-8") as out:
                json.dump(summary, out, indent=2, sort_keys=True)
                out.write("\n")
            self._append_csv(summary)
        return run, summary

    def _append_csv(self, summary):
        path = os.path.join(self.root, "timings.csv")
        timing_names = sorted(summary["timings"])
        rows = []
        fields = list(CSV_FIELDS)
        if os.path.exists(path):
            with open(path, newline="", encoding="utf-8") as existing:
                reader = csv.DictReader(existing)
                fields = reader.fieldnames or fields
                rows = list(reader)
        for name in timing_names:
            if name not in fields:
                fields.append(name)
        row = {key: summary.get(key, "") for key in CSV_FIELDS}
        row.update(summary["timings"])
        rows.append(row)
        temporary = path + ".tmp"
        with open(temporary, "w", newline="", encoding="utf-8") as out:
            writer = csv.DictWriter(out, fieldnames=fields, restval="")
            writer.writeheader()
            writer.writerows(rows)
        os.replace(temporary, path)

    def listing(self):
        lines = []
        with self.lock:
            for box in sorted(os.listdir(self.root)):
                folder = os.path.join(self.root, box)
                if not os.path.isdir(folder):
                    continue
                for name in sorted(os.listdir(folder)):
                    if name.endswith(".timing.json"):
                        with open(os.path.join(folder, name), encoding="utf-8") as f:
                            s = json.load(f)
                        lines.append("%s %s: %s tests, %s failed, %s skipped" % (
                            box, s["run"], s["tests"], s["failures"], s["skipped"]))
        return "\n".join(lines) + ("\n" if lines else "no runs yet\n")


def figure(text):
    """A timing figure as a number (whole milliseconds as an int); null when it is none."""
    try:
        number = float(text)
    except ValueError:
        return None
    if not math.isfinite(number):
        return None
    return int(number) if number.is_integer() else number


def summarise(body):
    """The counts and the figures of a JUnit text; ValueError when it is not the kit's."""
    try:
        root = ElementTree.fromstring(body)
    except ElementTree.ParseError as error:
        raise ValueError("not XML: %s" % error)
    if root.tag != "testsuites":
        raise ValueError("not JUnit XML: the root element is <%s>" % root.tag)
    summary = {"tests": 0, "failures": 0, "skipped": 0, "model": "", "firmware": "", "timings": {}}
    for suite in root.findall("testsuite"):
        for case in suite.findall("testcase"):
            summary["tests"] += 1
            if case.find("failure") is not None or case.find("error") is not None:
                summary["failures"] += 1
            elif case.find("skipped") is not None:
                summary["skipped"] += 1
        for prop in suite.findall("properties/property"):
            name, value = prop.get("name", ""), prop.get("value", "")
            if name.startswith("timing."):
                summary["timings"][name[len("timing."):]] = figure(value)
            elif name in ("model", "firmware"):
                summary[name] = value
    return summary


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "kit-collector/1"

    def _answer(self, status, text, content_type="text/plain; charset=utf-8"):
        data = text.encode("utf-8")
        self.send_response(status)
        # The kit may be served from anywhere, or be a local file.
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_OPTIONS(self):
        self.send_response(204)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Access-Control-Allow-Methods", "POST, GET, OPTIONS")
        self.send_header("Access-Control-Allow-Headers", "Content-Type")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if urllib.parse.urlsplit(self.path).path != "/":
            self._answer(404, "not found\n")
            return
        self._answer(200, self.server.store.listing())

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/results":
            self._answer(404, "not found\n")
            return
        box = urllib.parse.parse_qs(url.query).get("box", [""])[0]
        if not BOX_NAME.match(box):
            self._answer(400, "box: a name of letters, digits, '.', '-' and '_' is needed\n")
            return
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            self._answer(411, "Content-Length needed\n")
            return
        if length < 0 or length > MAX_BODY:
            self._answer(413, "results of at most %d bytes\n" % MAX_BODY)
            return
        body = self.rfile.read(length)
        try:
            run, summary = self.server.store.save(box, body)
        except ValueError as error:
            self._answer(400, "%s\n" % error)
            return
        self.server.report("%s %s: %d tests, %d failed, %d skipped" % (
            box, run, summary["tests"], summary["failures"], summary["skipped"]))
        self._answer(201, json.dumps({"box": box, "run": run, "file": "%s/%s.xml" % (box, run)}) + "\n",
                     "application/json")

    def log_message(self, format, *args):
        pass


class Collector(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, out, report=None):
        super().__init__(address, Handler)
        self.store = Store(out)
        self.report = report or (lambda line: None)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Keeps the conformance kit's results, one file per box and run.")
    parser.add_argument("--bind", default="0.0.0.0", help="address to listen on (default: every interface)")
    parser.add_argument("--port", type=int, default=8765, help="port to listen on (default: 8765)")
    parser.add_argument("--out", default="kit-results", help="folder for the results (default: kit-results)")
    options = parser.parse_args(argv)

    def report(line):
        print(line, flush=True)

    try:
        server = Collector((options.bind, options.port), options.out, report)
    except OSError as error:
        print("kit-collector: cannot listen on %s:%d: %s" % (options.bind, options.port, error), file=sys.stderr)
        return 2
    host, port = server.server_address[:2]
    print("kit-collector: results to http://%s:%d/results?box=NAME, kept in %s" % (
        host, port, server.store.root), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
