"""Headless Chromium for the page tests: a static server on 127.0.0.1 and a
WebDriver session through Debian's chromium-driver, sound allowed without a
click and kept from any sound server."""

import contextlib
import functools
import http.server
import os
import shutil
import socketserver
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def serve(directory):
    """Serves directory on a free port of 127.0.0.1; yields the base URL."""
    handler = functools.partial(_QuietHandler, directory=directory)
    with socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler) as server:
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            yield "http://127.0.0.1:%d/" % server.server_address[1]
        finally:
            server.shutdown()


@contextlib.contextmanager
def chromium():
    """A headless Chromium session; its sound goes nowhere."""
    # A server the browser can never reach: no sound card, no sound server.
    os.environ["PULSE_SERVER"] = "unix:/nonexistent/quillane-no-pulse"
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in (
        "--headless=new",
        "--autoplay-policy=no-user-gesture-required",
        "--no-sandbox",
        "--disable-dev-shm-usage",
        "--no-first-run",
        "--use-angle=swiftshader",
        "--enable-unsafe-swiftshader",
        "--window-size=800,600",
    ):
        options.add_argument(flag)
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    try:
        yield driver
    finally:
        driver.quit()


# What the page's recording tap (?audiotap) has heard since the last look:
# [{frame: the context frame of its first sample, pcm: base64 int16 stereo}].
TAP_PIECES_JS = """
const record = globalThis.quillaneAudioTap;
if (!record) return null;
const out = [];
for (const piece of record.pieces.splice(0)) {
  const bytes = new Uint8Array(piece.pcm.buffer);
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  out.push({frame: piece.frame, pcm: btoa(text)});
}
return out;
"""
