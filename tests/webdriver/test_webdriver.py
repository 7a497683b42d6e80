#!/usr/bin/python3
"""Debian's Selenium drives the demo portal on the emulated box through stbhost --webdriver:
one stbhost, one session for the commands, then the errors and the safety rows."""

import base64
import http.client
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import (InvalidSessionIdException, NoSuchElementException,
                                        SessionNotCreatedException,
                                        StaleElementReferenceException, TimeoutException)
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

STBHOST = sys.argv.pop(1)
DEMO = os.path.abspath(sys.argv.pop(1))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Box:
    """stbhost with the demo portal on a fresh box root."""

    def __init__(self):
        self.dir = tempfile.mkdtemp()
        self.root = os.path.join(self.dir, "root")
        shutil.copytree(os.path.join(DEMO, "box"), self.root)
        plugin = os.path.join(self.root, "sdk/qt/STBGUI_PLUGIN/stbbrowser")
        os.makedirs(plugin, exist_ok=True)
        with open(os.path.join(DEMO, "plugin/PluginManifest.xml.in")) as f:
            manifest = f.read().replace("@PORTAL@", "file://" + os.path.join(DEMO, "portal"))
        with open(os.path.join(plugin, "PluginManifest.xml"), "w") as f:
            f.write(manifest)
        self.port = free_port()
        self.url = "http://127.0.0.1:%d" % self.port
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.log = open(os.path.join(self.dir, "stbhost.log"), "w")
        self.process = subprocess.Popen(
            [STBHOST, "--root", self.root, "--device", os.path.join(DEMO, "device.json"),
             "--journal", os.path.join(self.dir, "journal"), "--quit-after", "600000",
             "--webdriver", "127.0.0.1:%d" % self.port, plugin],
            stdout=subprocess.DEVNULL, stderr=self.log, env=env)
        deadline = time.time() + 60
        while True:
            try:
                urllib.request.urlopen(self.url + "/status", timeout=5).read()
                break
            except OSError:
                if time.time() > deadline or self.process.poll() is not None:
                    raise RuntimeError("no WebDriver remote end on " + self.url + ":\n" + self.messages())
                time.sleep(0.2)

    def messages(self):
        self.log.flush()
        with open(os.path.join(self.dir, "stbhost.log")) as f:
            return f.read()

    def journal(self):
        with open(os.path.join(self.dir, "journal")) as f:
            return f.read()

    def end(self):
        self.process.terminate()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def raw(box, method, path, body=None, headers=None):
    """A request with the headers given, as no WebDriver client would send it."""
    connection = http.client.HTTPConnection("127.0.0.1", box.port, timeout=30)
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    for name, value in (headers or {}).items():
        connection.putheader(name, value)
    data = body.encode() if body else b""
    connection.putheader("Content-Length", str(len(data)))
    connection.endheaders(data)
    response = connection.getresponse()
    answer = response.status, response.read()
    connection.close()
    return answer


class WebDriverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = Box()
        options = webdriver.ChromeOptions()  # any options object; only browserName counts
        options.set_capability("browserName", "korvel")
        cls.driver = webdriver.Remote(command_executor=cls.box.url, options=options)
        cls.driver.set_script_timeout(5)
        # The box's extension command: a remote key by its name.
        cls.driver.command_executor._commands["korvelKey"] = ("POST", "/session/$sessionId/korvel/key")

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.box.end()

    def wait_for(self, condition, timeout=10):
        deadline = time.time() + timeout
        while not condition():
            self.assertLess(time.time(), deadline, "condition not met in time")
            time.sleep(0.05)

    def test_01_session_and_page(self):
        d = self.driver
        self.wait_for(lambda: d.execute_script("return window.portalReady === true"), 30)
        self.assertEqual(d.title, "Korvel demo portal")
        self.assertTrue(d.current_url.startswith("file://"), d.current_url)
        self.assertEqual(d.get_window_rect(), {"x": 0, "y": 0, "width": 1920, "height": 1080})
        self.assertEqual(len(d.window_handles), 1)
        self.assertIn("channel-list", d.page_source)

    def test_02_finding_and_reading(self):
        d = self.driver
        logo = d.find_element(By.CSS_SELECTOR, "#logo")
        self.assertEqual(logo.text, "Korvel demo portal")
        self.assertEqual(logo.tag_name, "div")
        self.assertEqual(logo.get_attribute("id"), "logo")
        self.assertTrue(logo.is_displayed())
        self.assertTrue(logo.is_enabled())
        self.assertFalse(d.find_element(By.ID, "missing").is_displayed())
        self.assertEqual(d.find_element(By.XPATH, "//div[@id='logo']").get_property("id"), "logo")
        self.assertEqual(d.find_element(By.TAG_NAME, "title").get_property("text"), "Korvel demo portal")
        self.assertGreater(len(d.find_elements(By.CSS_SELECTOR, "#channel-list .row")), 3)
        rows = d.find_element(By.ID, "channel-list").find_elements(By.CSS_SELECTOR, ".row")
        self.assertGreater(len(rows), 3)
        rect = logo.rect
        self.assertGreater(rect["width"], 0)
        self.assertRegex(logo.value_of_css_property("display"), "block|flex|inline.*")
        self.assertEqual(d.find_elements(By.LINK_TEXT, "no such link"), [])
        # Elements go into scripts and come back out of them.
        self.assertEqual(d.execute_script("return arguments[0].id", logo), "logo")
        self.assertEqual(d.execute_script("return document.getElementById('logo')"), logo)
        # The implicit wait finds what the page adds a little later.
        d.implicitly_wait(5)
        try:
            d.execute_script("setTimeout(function () { var p = document.createElement('p');"
                             " p.id = 'late'; document.body.appendChild(p); }, 200)")
            self.assertEqual(d.find_element(By.ID, "late").get_attribute("id"), "late")
        finally:
            d.implicitly_wait(0)

    def test_03_remote_keys_change_the_portal(self):
        d = self.driver
        body = d.find_element(By.TAG_NAME, "body")
        before = d.find_element(By.ID, "info-channel").text
        body.send_keys("3")
        self.wait_for(lambda: d.find_element(By.ID, "info-channel").text == "3 Movies")
        self.assertNotEqual(before, "3 Movies")
        self.assertIn('KVL_PlayStream(1, "rtp://239.10.0.3:5004", -1, -1, -1) = 0', self.box.journal())
        # Page down is the remote's channel down.
        body.send_keys(Keys.PAGE_DOWN)
        self.wait_for(lambda: d.find_element(By.ID, "info-channel").text.startswith("2 "))
        # The remote's own keys by name: volume up, then mute.
        d.execute("korvelKey", {"key": "volume-up"})
        self.wait_for(lambda: d.find_element(By.ID, "volume-label").text == "Volume 65")
        d.execute("korvelKey", {"key": "mute"})
        self.wait_for(lambda: d.find_element(By.ID, "volume-label").text == "Muted (volume 65)")
        d.execute("korvelKey", {"key": "mute"})
        # Actions of a key source.
        webdriver.ActionChains(d).send_keys("5").perform()
        self.wait_for(lambda: d.find_element(By.ID, "info-channel").text.startswith("5 "))
        # The box's key period drops a repeated key, as it does the remote's.
        d.execute_script("window.wdKeys = []; document.addEventListener('keydown', function (e) {"
                         " window.wdKeys.push(e.keyCode); }, true); StbDisplay.SetKeyEventPeriod(60000);")
        try:
            body.send_keys(Keys.DOWN + Keys.DOWN + Keys.UP)
            self.wait_for(lambda: d.execute_script("return window.wdKeys.length") >= 2)
            self.assertEqual(d.execute_script("return window.wdKeys"), [40, 38])
        finally:
            d.execute_script("StbDisplay.SetKeyEventPeriod(0)")

    def test_04_scripts_call_the_box(self):
        d = self.driver
        self.assertEqual(d.execute_script("return StbDisplay.DeviceModel"), "MB420")
        self.assertEqual(d.execute_script("StbMedia.SetVolume(arguments[0], 40);"
                                          "return StbMedia.GetVolume(arguments[0])", 1), 40)
        self.assertIn("KVL_SetVolume(1, 40) = 0", self.box.journal())
        self.assertEqual(d.execute_async_script("var done = arguments[arguments.length - 1];"
                                                "setTimeout(function () { done(StbMedia.IsMute(1)); }, 50);"), 0)

    def test_05_alert_accepted(self):
        d = self.driver
        d.execute_script("setTimeout(function () { window.answer = confirm('record now?'); }, 0)")
        self.wait_for(lambda: self.alert_text() == "record now?")
        d.switch_to.alert.accept()
        self.wait_for(lambda: d.execute_script("return window.answer") is True)
        d.execute_script("alert('straight from the script')")
        self.assertEqual(d.switch_to.alert.text, "straight from the script")
        d.switch_to.alert.accept()

    def alert_text(self):
        try:
            return self.driver.switch_to.alert.text
        except Exception:
            return None

    def test_06_screenshot_of_the_box(self):
        png = base64.b64decode(self.driver.get_screenshot_as_base64())
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", png[16:24]), (1920, 1080))

    def test_07_errors_as_the_standard_says(self):
        d = self.driver
        with self.assertRaises(NoSuchElementException):
            d.find_element(By.CSS_SELECTOR, "#nowhere")
        gone = d.execute_script("var e = document.createElement('p'); e.id = 'gone';"
                                "document.body.appendChild(e); return e;")
        d.execute_script("arguments[0].parentNode.removeChild(arguments[0])", gone)
        with self.assertRaises(StaleElementReferenceException):
            gone.text
        with self.assertRaises(TimeoutException):
            d.execute_async_script("/* never calls back */")

    def test_08_navigation(self):
        d = self.driver
        portal = d.current_url
        d.get(portal.replace("index.html", "legacy.html"))
        self.assertIn("legacy.html", d.current_url)
        d.back()
        self.assertEqual(d.current_url, portal)
        d.refresh()
        self.wait_for(lambda: d.execute_script("return window.portalReady === true"), 30)

    def test_09_safety(self):
        box = self.box
        host = "127.0.0.1:%d" % box.port
        status, _ = raw(box, "GET", "/status", headers={"Host": host})
        self.assertEqual(status, 200)
        for headers in ({"Host": "attacker.example:%d" % box.port},
                        {"Host": "127.0.0.1:1"},
                        {},
                        {"Host": host, "Origin": "http://attacker.example"}):
            status, _ = raw(box, "POST", "/session", '{"capabilities": {}}', headers)
            self.assertEqual(status, 403, headers)
        # The page of the box cannot reach the port.
        answer = self.driver.execute_async_script(
            "var done = arguments[arguments.length - 1], r = new XMLHttpRequest();"
            "r.onreadystatechange = function () { if (r.readyState === 4) done(r.status + ' ' + r.responseText); };"
            "r.open('GET', 'http://127.0.0.1:%d/status'); r.send();" % box.port)
        self.assertEqual(answer, "0 ")

    def test_10_sessions(self):
        # Another browser is not this one; one session at a time.
        host = {"Host": "127.0.0.1:%d" % self.box.port}
        status, body = raw(self.box, "POST", "/session",
                           '{"capabilities": {"alwaysMatch": {"browserName": "firefox"}}}', host)
        self.assertEqual(status, 500)
        self.assertIn(b'"session not created"', body)
        self.assertIn(b"korvel", body)
        with self.assertRaises(SessionNotCreatedException):
            webdriver.Remote(command_executor=self.box.url, options=webdriver.ChromeOptions())
        status, body = raw(self.box, "GET", "/session/no-such-session/url",
                           headers={"Host": "127.0.0.1:%d" % self.box.port})
        self.assertEqual(status, 404)
        self.assertIn(b'"invalid session id"', body)

    def test_11_click_type_and_frames(self):
        d = self.driver
        d.execute_script(
            "var b = document.createElement('button'); b.id = 'wd-button'; b.textContent = 'press';"
            "b.style.cssText = 'position:fixed; left:100px; top:100px; width:200px; height:80px; z-index:999';"
            "b.onclick = function () { window.clicked = (window.clicked || 0) + 1; };"
            "var i = document.createElement('input'); i.id = 'wd-input'; i.value = 'old';"
            "i.style.cssText = 'position:fixed; left:100px; top:300px; width:200px; z-index:999';"
            "i.onkeydown = function (e) { e.stopPropagation(); };"
            "var f = document.createElement('iframe'); f.id = 'wd-frame';"
            "document.body.appendChild(b); document.body.appendChild(i); document.body.appendChild(f);"
            "f.contentDocument.body.innerHTML = '<p id=\"inner\">inside</p>';")
        d.find_element(By.ID, "wd-button").click()
        self.wait_for(lambda: d.execute_script("return window.clicked") == 1)
        field = d.find_element(By.ID, "wd-input")
        field.clear()
        self.assertEqual(field.get_property("value"), "")
        field.send_keys("abc")
        self.wait_for(lambda: field.get_property("value") == "abc")
        d.switch_to.frame(d.find_element(By.ID, "wd-frame"))
        self.assertEqual(d.find_element(By.ID, "inner").text, "inside")
        d.switch_to.default_content()
        with self.assertRaises(NoSuchElementException):
            d.find_element(By.ID, "inner")
        d.execute_script("['wd-button', 'wd-input', 'wd-frame'].forEach(function (id) {"
                         " var e = document.getElementById(id); e.parentNode.removeChild(e); })")


if __name__ == "__main__":
    unittest.main(verbosity=2)
