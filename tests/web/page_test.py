#!/usr/bin/python3
"""The web edition in headless Chromium, against the native program.

    page_test.py --page build-web --morva build/morva [--chromium PATH]

Replays the same keys in the page and in a native headless session: the
new-design road with the test values to the Bode plot (printed to LPT1
there), the step response and the results page, then saves the design. At
each snapshot the page's canvas must equal the native snapshot pixel for
pixel; the page must offer the saved design and LPT1.PRN for download with
the native program's bytes, keep the design over a reload and load it to
the same results page, take a design file chosen with its button, take
dropped design and settings files but no others, answer 500 files dropped
at once within 2 s (keeping 200 and refusing the rest with a message),
load nothing from another address, raise no script error, use no CPU while
it waits for a key and be installable. The server must send the page's
policy as a header that keeps other sites from framing it. On a phone with
a touch screen the same road is walked with taps only, to the same
snapshots, and the key line and the keys to tap must name the keys of the
screen showing; the page reloaded with the network cut starts from its kept
copy and loads the saved design; Esc on the title offers to start again
with the designs kept; upright and on its side, and on a tablet, the whole
picture shows, the keys to tap beside or under it (--shots DIR keeps
screenshots). A new build replaces the kept copy. Then every scripted session of tests/sessions/ is played in a page of its
own, with storage of its own, and each of its snapshots must equal the
native program's. The browser is Debian's chromium (or CHROMIUM, or
--chromium), driven through its debugging protocol with Debian's
python3-websocket; the page is served on 127.0.0.1. Ends with the line
"N passed, N failed".
"""

import argparse
import base64
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

import websocket

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import serve_page  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
WIDTH, HEIGHT = 640, 350
NOW = "2026-12-24 10:30:00"
# Generous, so that a busy machine does not fail the test; a page that works
# answers each within a second or two.
WAIT_S = 90
MOST_PAGE_BYTES = 3 * 1024 * 1024
DESIGN = "webtest"
DESIGN_FILE = "WEBTEST.MRV"  # as the program names it

# The new-design road with the test values (F1 and Enter in every field,
# Enter in the detector pop-up, Esc for the default R2, Enter on the
# component screen), the Bode plot printed with Shift+F1, the step
# response, the results page, and the design saved from the option menu.
# Besides the snapshots, "idle:NAME" measures the page's CPU while the
# program waits there for a key.
ROAD = """
snap:title idle:title F1 "1" snap:entry
F1 Enter F1 Enter F1 Enter F1 Enter Enter
F1 Enter F1 Enter F1 Enter F1 Enter
Esc Enter snap:bode Shift+F1
Tab snap:step Tab Enter snap:results
F5 idle:file_name "webtest" Enter snap:saved
"""
# A new start of the program: the saved design loaded to its results page.
LOAD = """
F2 "s" "webtest" Enter Enter snap:loaded
"""
# From that results page, a restart and a design file chosen in the page.
CHOSEN = """
F2 F2 "s" "chosen" Enter Enter snap:chosen idle:results
"""

# The key names of the key scripts: Windows virtual-key codes, key values,
# and the text a key types.
NAMED_KEYS = {
    "Enter": (13, "Enter", "\r"),
    "Esc": (27, "Escape", None),
    "Tab": (9, "Tab", None),
    "Backspace": (8, "Backspace", None),
    "Up": (38, "ArrowUp", None),
    "Down": (40, "ArrowDown", None),
    "Left": (37, "ArrowLeft", None),
    "Right": (39, "ArrowRight", None),
    "PgUp": (33, "PageUp", None),
    "PgDn": (34, "PageDown", None),
    "Home": (36, "Home", None),
    "End": (35, "End", None),
    "Ins": (45, "Insert", None),
    "Del": (46, "Delete", None),
}
for n in range(1, 11):
    NAMED_KEYS[f"F{n}"] = (111 + n, f"F{n}", None)


def parse_script(script):
    """The steps of a key script, as the program reads one: ("snap", NAME),
    ("key", NAME, SHIFT) or ("text", TEXT), and the test's own
    ("idle", NAME)."""
    steps, at = [], 0
    while at < len(script):
        c = script[at]
        if c == "#":
            at = script.find("\n", at)
            at = len(script) if at < 0 else at
        elif c.isspace():
            at += 1
        elif c == '"':
            text, at = "", at + 1
            while script[at] != '"':
                if script[at] == "\\":
                    at += 1
                text += script[at]
                at += 1
            steps.append(("text", text))
            at += 1
        else:
            end = at
            while end < len(script) and not script[end].isspace() and script[end] != "#":
                end += 1
            word, at = script[at:end], end
            if word.startswith("snap:"):
                steps.append(("snap", word[5:]))
            elif word.startswith("idle:"):
                steps.append(("idle", word[5:]))
            elif word == "Space":
                steps.append(("text", " "))
            elif word.startswith("Shift+") and word[6:] in NAMED_KEYS:
                steps.append(("key", word[6:], True))
            elif word in NAMED_KEYS:
                steps.append(("key", word, False))
            else:
                raise ValueError(f"no key {word}")
    return steps


def varying_rows(script):
    """The text rows of each snapshot that "# varies: SNAP ROW..." lines
    leave out of the comparison."""
    rows = {}
    for line in script.splitlines():
        if line.startswith("# varies: "):
            snap, *numbers = line[len("# varies: "):].split()
            rows.setdefault(snap, set()).update(int(n) for n in numbers)
    return rows


# ---- PNG pictures, read and written with the standard library -------------

def read_png(path):
    """The RGB bytes of a non-interlaced PNG picture (true colour, with or
    without alpha, or with a palette), and its size."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG picture")
    at, idat, palette = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if interlace:
        raise ValueError(f"{path}: interlaced")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits = depth * channels
    stride = (width * bits + 7) // 8
    step = max(1, bits // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line
    rgb = bytearray()
    for line in rows:
        if colour == 3 or colour == 0:
            per_byte = 8 // depth
            for x in range(width):
                byte = line[x // per_byte]
                shift = 8 - depth * (x % per_byte + 1)
                value = (byte >> shift) & ((1 << depth) - 1)
                if colour == 3:
                    rgb += palette[3 * value:3 * value + 3]
                else:
                    grey = value * 255 // ((1 << depth) - 1)
                    rgb += bytes((grey, grey, grey))
        elif colour == 2:
            rgb += line
        else:
            for x in range(width):
                rgb += line[x * channels:x * channels + 3]
    return bytes(rgb), width, height


def write_png(path, rgb, width, height):
    raw = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# ---- The browser ------------------------------------------------------------

class DevTools:
    """One connection of the debugging protocol: to the browser or a page."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=WAIT_S, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression[:60]}...: {result['exceptionDetails']}")
        return result["result"].get("value")

    def errors(self):
        """The script errors and the errors the page logged."""
        return [e for e in self.events if e["method"] == "Runtime.exceptionThrown" or
                (e["method"] == "Runtime.consoleAPICalled" and e["params"]["type"] == "error") or
                (e["method"] == "Log.entryAdded" and e["params"]["entry"]["level"] == "error")]

    def close(self):
        self.socket.close()


def set_device(tab, width, height):
    """Shows the page as a phone or tablet of WIDTH x HEIGHT CSS pixels
    would, upright when it is taller than wide."""
    tab.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
             deviceScaleFactor=2, mobile=True,
             screenOrientation={"type": "portraitPrimary" if height > width else
                                "landscapePrimary", "angle": 0 if height > width else 90})


class Browser:
    """Headless Chromium, driven through its debugging protocol."""

    def __init__(self, chromium, profile):
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", f"--user-data-dir={profile}", "--remote-debugging-port=0",
                "--window-size=1280,800", "about:blank"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        self.log = open(os.path.join(profile, "..", "chromium.log"), "wb")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + WAIT_S
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("chromium did not open its debugging port")
            time.sleep(0.1)
        self.port, path = open(port_file).read().split("\n")[:2]
        self.devtools = DevTools(f"ws://127.0.0.1:{self.port}{path}")

    def open_tab(self, url, own_storage=False, device=None):
        """A new page at URL, in a browser context of its own when asked (so
        with storage of its own), with its events reported; DEVICE, when
        given, is the (width, height) of a phone or tablet with a touch
        screen that the page is shown on from the start."""
        context = {}
        if own_storage:
            context["browserContextId"] = self.devtools.call(
                "Target.createBrowserContext")["browserContextId"]
        target = self.devtools.call("Target.createTarget", url="about:blank", **context)
        tab = DevTools(f"ws://127.0.0.1:{self.port}/devtools/page/{target['targetId']}")
        tab.target = target["targetId"]
        tab.context = context.get("browserContextId")
        for domain in ("Page", "Runtime", "Log", "Network", "Performance"):
            tab.call(f"{domain}.enable")
        if device:
            set_device(tab, *device)
            tab.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        tab.call("Page.navigate", url=url)
        return tab

    def close_tab(self, tab):
        tab.close()
        self.devtools.call("Target.closeTarget", targetId=tab.target)
        if tab.context:
            self.devtools.call("Target.disposeBrowserContext", browserContextId=tab.context)

    def close(self):
        try:
            self.devtools.close()
        finally:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=20)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                os.killpg(self.process.pid, signal.SIGKILL)
            self.log.close()


class Page:
    """The web edition in a page of the browser: keys, waits and the canvas."""

    def __init__(self, browser, tab, keep):
        self.browser = browser
        self.tab = tab
        self.keep = keep  # where a canvas that differs is written
        self.sent = 0
        self.wait_until_started()

    def wait_until_started(self):
        self.sent = 0
        self.wait_until("the program waits on the title screen",
                        "typeof morvaState == 'function' && morvaState().waiting")

    def reload(self):
        self.tab.call("Page.reload", ignoreCache=True)
        self.wait_until_started()

    def state(self):
        return self.tab.evaluate("morvaState()")

    def wait_until(self, what, expression):
        deadline = time.monotonic() + WAIT_S
        while not self.tab.evaluate(f"(() => {{ try {{ return !!({expression}); }} "
                                        f"catch (e) {{ return false; }} }})()"):
            if time.monotonic() > deadline:
                raise RuntimeError(f"timed out waiting until {what}")
            time.sleep(0.05)

    def wait_for_key(self):
        """Until the program has taken every key sent and waits for another,
        or has ended."""
        self.wait_until(f"the program has taken {self.sent} keys and waits",
                        f"morvaState().ended || "
                        f"(morvaState().waiting && morvaState().keysTaken == {self.sent})")

    def key(self, name, shift=False):
        code, key, text = NAMED_KEYS[name]
        self._press(code, key, name if name.startswith("F") else key, text, 8 if shift else 0)

    def text(self, text):
        for ch in text:
            code = ord(ch.upper()) if ch.isalnum() else 0
            self._press(code, ch, "", ch, 0)

    def _press(self, code, key, dom_code, text, modifiers):
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": dom_code,
                "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code,
                "modifiers": modifiers}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.tab.call("Input.dispatchKeyEvent", **down)
        self.tab.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=dom_code,
                          windowsVirtualKeyCode=code, nativeVirtualKeyCode=code,
                          modifiers=modifiers)
        self.sent += 1

    def tap(self, key):
        """Taps the key to tap KEY (a browser key value, "Shift+F1", or
        "#number" and "#text" for the device's keyboard) as a finger would."""
        at = self.tab.evaluate(f"""(() => {{
          const b = [...document.querySelectorAll('#bar button')]
                      .find(b => b.dataset.key == {json.dumps(key)});
          if (!b || document.getElementById('bar').hidden) return null;
          b.scrollIntoView({{block: 'nearest'}});
          const r = b.getBoundingClientRect();
          return [r.left + r.width / 2, r.top + r.height / 2];
        }})()""")
        if at is None:
            raise RuntimeError(f"no key {key} to tap on {self.state()['screen']!r}")
        self.tab.call("Input.synthesizeTapGesture", x=at[0], y=at[1], duration=40,
                      gestureSourceType="touch")
        if not key.startswith("#"):
            self.sent += 1

    def bar_has(self, key):
        return key in self.state()["barKeys"]

    def type_on_device(self, text):
        """Types TEXT on the device's own keyboard, one character at a time,
        as it hands them to the page's text field."""
        for ch in text:
            self.tab.call("Input.insertText", text=ch)
            self.sent += 1

    def layout(self):
        """Where the picture, the key line and the keys to tap are, in CSS
        pixels: {name: [left, top, width, height]} and the viewport."""
        return self.tab.evaluate("""(() => {
          const at = id => {
            const e = document.getElementById(id);
            if (!e || e.hidden) return null;
            const r = e.getBoundingClientRect();
            return [r.left, r.top, r.width, r.height];
          };
          return {frame: at('frame'), keys: at('keys'), bar: at('bar'),
                  viewport: [innerWidth, innerHeight]};
        })()""")

    def screenshot(self, path):
        shot = self.tab.call("Page.captureScreenshot", format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def canvas(self):
        """The canvas's RGB bytes."""
        encoded = self.tab.evaluate("""(() => {
          const d = document.getElementById('screen').getContext('2d')
                      .getImageData(0, 0, 640, 350).data;
          const rgb = new Uint8Array(640 * 350 * 3);
          for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
            rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
          }
          let s = '';
          for (let i = 0; i < rgb.length; i += 0x8000)
            s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
          return btoa(s);
        })()""")
        return base64.b64decode(encoded)

    def download(self, name):
        """The bytes the page's download link of NAME gives when clicked, or
        None."""
        encoded = self.tab.evaluate(f"""(async () => {{
          const link = [...document.querySelectorAll('#downloads a')]
                         .find(a => a.download == {json.dumps(name)});
          if (!link) return null;
          // The page makes the download as the link is clicked; the test
          // takes its bytes instead of saving them.
          link.addEventListener('click', e => e.preventDefault(), {{once: true}});
          link.click();
          const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
          let s = '';
          for (const b of bytes) s += String.fromCharCode(b);
          return btoa(s);
        }})()""", await_promise=True)
        return None if encoded is None else base64.b64decode(encoded)


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, why=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL {name}: {why}", flush=True)


def run_native(morva, script, work, out, any_status=False):
    """Replays the script in the native program in the folder WORK, its
    snapshots written to OUT."""
    path = os.path.join(work, "keys.script")
    with open(path, "w") as f:
        f.write(re.sub(r"(?<!\S)idle:\S+", "", script))
    result = subprocess.run([morva, "--headless", "--script", path, "--out", out, "--now", NOW],
                            cwd=work, capture_output=True, text=True, timeout=WAIT_S)
    if result.returncode != 0 and not any_status:
        raise RuntimeError(f"the native session ended with {result.returncode}: {result.stderr}")


def differences(page, snaps, name, skipped_rows=()):
    """Why the canvas differs from the native snapshot NAME, or nothing;
    the text rows SKIPPED_ROWS (from 1) are left out."""
    expected, width, height = read_png(os.path.join(snaps, name + ".png"))
    if (width, height) != (WIDTH, HEIGHT):
        return f"the native snapshot is {width}x{height}"
    actual = page.canvas()
    if actual == expected and not skipped_rows:
        return None
    line = WIDTH * 3
    skipped = {y for row in skipped_rows for y in range((row - 1) * 14, row * 14)}
    differing = [(x, y) for y in range(HEIGHT) if y not in skipped and
                 actual[y * line:(y + 1) * line] != expected[y * line:(y + 1) * line]
                 for x in range(WIDTH)
                 if actual[y * line + 3 * x:y * line + 3 * x + 3] !=
                 expected[y * line + 3 * x:y * line + 3 * x + 3]]
    if not differing:
        return None
    x, y = differing[0]
    at = y * line + 3 * x
    written = os.path.join(page.keep, name + "-ACTUAL.png")
    write_png(written, actual, WIDTH, HEIGHT)
    return (f"{len(differing)} pixels differ, the first at ({x}, {y}): want "
            f"#{expected[at:at + 3].hex()}, got #{actual[at:at + 3].hex()}; the canvas is in "
            f"{written}")


def play_steps(page, script, on_snap, on_idle=None):
    """Plays the script in the page: its keys and texts typed, and at each
    snapshot (idle step) the program waited for until it asks for a key,
    then ON_SNAP (ON_IDLE) called with the step's name."""
    for step in parse_script(script):
        if step[0] in ("snap", "idle"):
            page.wait_for_key()
            (on_snap if step[0] == "snap" else on_idle)(step[1])
        elif step[0] == "text":
            page.text(step[1])
        else:
            page.key(step[1], step[2])


def play(checks, page, script, snaps):
    """Plays the script in the page, each snapshot a check of its own."""
    def snap(name):
        why = differences(page, snaps, name)
        checks.check(f"the canvas equals the native snapshot {name}", not why, why)

    def idle(name):
        browser, main_thread = cpu_while_waiting(page)
        # A loop that polls for keys would keep both far busier.
        checks.check(f"waiting at {name} takes no CPU (the browser {browser:.1%} of a "
                     f"core, the page {main_thread:.1%})",
                     browser < 0.02 and main_thread < 0.01)

    play_steps(page, script, snap, idle)
    page.wait_for_key()


def replay_sessions(checks, browser, origin, morva, work):
    """Every scripted session of tests/sessions/ in a page with storage of its
    own: each snapshot must equal the native program's."""
    sessions = os.path.join(ROOT, "tests", "sessions")
    for file_name in sorted(f for f in os.listdir(sessions) if f.endswith(".script")):
        name = file_name[:-len(".script")]
        with open(os.path.join(sessions, file_name)) as f:
            script = f.read()
        native, snaps = os.path.join(work, name, "native"), os.path.join(work, name, "snaps")
        os.makedirs(native)
        os.makedirs(snaps)
        run_native(morva, script, native, snaps, any_status=True)
        varies = varying_rows(script)
        tab = browser.open_tab(origin + "/", own_storage=True)
        try:
            page = Page(browser, tab, os.path.join(work, name))
            problems, snapshots = [], []

            def snap(snap_name):
                snapshots.append(snap_name)
                why = differences(page, snaps, snap_name, varies.get(snap_name, ()))
                if why:
                    problems.append(f"{snap_name}: {why}")

            play_steps(page, script, snap)
            problems += [json.dumps(e)[:500] for e in tab.errors()]
        finally:
            browser.close_tab(tab)
        checks.check(f"the session {name} shows the native program's snapshots "
                     f"({len(snapshots)})", not problems, "; ".join(problems))


def process_tree_cpu_s(root):
    """The CPU seconds the process and all its descendants have used."""
    tick = os.sysconf("SC_CLK_TCK")
    parent, used = {}, {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parent[int(name)] = int(fields[1])
        used[int(name)] = (int(fields[11]) + int(fields[12])) / tick
    tree, grown = {root}, True
    while grown:
        grown = False
        for pid, up in parent.items():
            if up in tree and pid not in tree:
                tree.add(pid)
                grown = True
    return sum(used.get(pid, 0) for pid in tree)


def cpu_while_waiting(page, windows=10, seconds=3.0):
    """The share of one core that the browser used, and the share of the time
    the page's main thread was busy, in the quietest of a few windows of time
    while the program waited for a key and the cursor had stopped blinking.
    The browser's own work after loading the page (compiling the program
    further, storing files) comes and goes; a page that polls for keys is
    busy in every window. The system counts a process's time in ticks of a
    hundredth of a second, so a window of a second could tell 1 % from 2 %
    of a core only by a tick; three seconds measure the share in thirds of
    a percent."""
    page.wait_until("the cursor has stopped blinking", "!morvaState().blinking")

    def task_time():
        metrics = page.tab.call("Performance.getMetrics")["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "TaskDuration")

    quietest = None
    for _ in range(windows):
        browser_before, page_before = process_tree_cpu_s(page.browser.process.pid), task_time()
        time.sleep(seconds)
        browser_after, page_after = process_tree_cpu_s(page.browser.process.pid), task_time()
        busy = ((browser_after - browser_before) / seconds, (page_after - page_before) / seconds)
        if quietest is None or busy < quietest:
            quietest = busy
        if quietest[0] < 0.02 and quietest[1] < 0.01:
            break
    return quietest


def check_design_road(checks, browser, origin, morva, work):
    """The design road in the page with the browser's own storage: its
    snapshots, the print, the save over a reload, files chosen and dropped."""
    native, snaps, keep = (os.path.join(work, n) for n in ("native", "snaps", "failed"))
    for folder in (native, snaps, keep):
        os.makedirs(folder)
    run_native(morva, ROAD, native, snaps)
    run_native(morva, LOAD, native, snaps)
    run_native(morva, CHOSEN.replace('"chosen"', f'"{DESIGN}"'), native, snaps)
    saved = open(os.path.join(native, DESIGN_FILE), "rb").read()
    printed = open(os.path.join(native, "LPT1.PRN"), "rb").read()
    chosen_file = os.path.join(work, "chosen.mrv")
    shutil.copy(os.path.join(native, DESIGN_FILE), chosen_file)

    tab = browser.open_tab(origin + "/")
    page = Page(browser, tab, keep)

    play(checks, page, ROAD, snaps)
    state = page.state()
    checks.check("the print rang the bell", state["bells"] == 1, f"{state['bells']} bells")
    printed_title = f"MORVA - {len(printed)} bytes printed to LPT1.PRN"
    checks.check("the page's title said where the print went, until the next key",
                 state["titles"][:2] == [printed_title, "MORVA"], str(state["titles"]))
    # Then the acquisition screen's key while the step response shows, not
    # on the Bode plot after it, again over the results page's option menu,
    # not in the save dialogue and again when the menu comes back.
    hint = "MORVA - A: acquisition"
    checks.check("the page's title names A on the step response and the option menu",
                 state["titles"][2:] == [hint, "MORVA", hint, "MORVA", hint],
                 str(state["titles"]))
    page.wait_until("the saved design is kept", "morvaState().stored")
    checks.check("the saved design is offered with the native bytes",
                 page.download(DESIGN_FILE) == saved)
    checks.check("LPT1.PRN is offered with the native print's bytes",
                 page.download("LPT1.PRN") == printed)

    page.reload()
    checks.check("the saved design is listed after a reload",
                 DESIGN_FILE in page.state()["files"], str(page.state()["files"]))
    play(checks, page, LOAD, snaps)

    document = tab.call("DOM.getDocument")["root"]["nodeId"]
    chooser = tab.call("DOM.querySelector", nodeId=document, selector="#open")["nodeId"]
    tab.call("DOM.setFileInputFiles", nodeId=chooser, files=[chosen_file])
    page.wait_until("the chosen design is kept",
                    "morvaState().files.includes('CHOSEN.MRV') && morvaState().stored")
    play(checks, page, CHOSEN, snaps)

    # Files dropped on the page: a design and a settings file are kept under
    # their upper-cased names, anything else is not.
    drop = os.path.join(work, "drop")
    os.makedirs(drop)
    shutil.copy(os.path.join(native, DESIGN_FILE), os.path.join(drop, "Dropped.Mrv"))
    shutil.copy(os.path.join(ROOT, "data", "MORVA.CFG"), os.path.join(drop, "morva.cfg"))
    with open(os.path.join(drop, "notes.txt"), "w") as f:
        f.write("not a design\n")
    dropped = [os.path.join(drop, n) for n in ("Dropped.Mrv", "morva.cfg", "notes.txt")]
    for kind in ("dragEnter", "dragOver", "drop"):
        tab.call("Input.dispatchDragEvent", type=kind, x=320, y=175,
                 data={"items": [], "files": dropped, "dragOperationsMask": 1})
    page.wait_until("the dropped files are kept",
                    "morvaState().files.includes('DROPPED.MRV') && "
                    "morvaState().files.includes('MORVA.CFG') && morvaState().stored")
    checks.check("a dropped file that is no design or settings file is not kept",
                 "notes.txt" not in page.state()["files"], str(page.state()["files"]))

    check_big_drop(checks, page, os.path.join(work, "many"), saved)

    page.wait_until("the page is kept for starts without the network", "morvaState().offline")
    errors = tab.call("Page.getInstallabilityErrors")["installabilityErrors"]
    checks.check("the browser can install the page", not errors, json.dumps(errors))

    checks.check("the page raised no error", not tab.errors(), json.dumps(tab.errors())[:2000])
    foreign = sorted({e["params"]["request"]["url"] for e in tab.events
                      if e["method"] == "Network.requestWillBeSent" and
                      not e["params"]["request"]["url"].startswith((origin + "/", "blob:"))})
    checks.check("nothing was loaded from another address", not foreign, str(foreign))
    browser.close_tab(tab)



# At most this many files are taken from one drop, and a drop of many more is
# answered at once.
MOST_FILES_TAKEN = 200
MANY_FILES = 500
ANSWERED_WITHIN_S = 2.0


def check_big_drop(checks, page, folder, design):
    """Five hundred design files dropped at once: the first 200 are kept,
    the others refused with a message, all answered within two seconds."""
    os.makedirs(folder)
    names = [f"MANY{i:03d}.MRV" for i in range(MANY_FILES)]
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(design)
    paths = [os.path.join(folder, n) for n in names]
    answered = page.state()["answered"]
    started = time.monotonic()
    for kind in ("dragEnter", "dragOver", "drop"):
        page.tab.call("Input.dispatchDragEvent", type=kind, x=320, y=175,
                      data={"items": [], "files": paths, "dragOperationsMask": 1})
    page.wait_until("the drop is answered", f"morvaState().answered > {answered}")
    took = time.monotonic() - started
    checks.check(f"{MANY_FILES} files dropped at once are answered within "
                 f"{ANSWERED_WITHIN_S:g} s ({took:.2f} s)", took < ANSWERED_WITHIN_S)
    state = page.state()
    kept = [n for n in state["files"] if n.startswith("MANY")]
    status = page.tab.evaluate("document.getElementById('status').textContent")
    checks.check(f"one drop keeps at most {MOST_FILES_TAKEN} files and says so for the rest",
                 kept == names[:MOST_FILES_TAKEN] and
                 f"{MANY_FILES - MOST_FILES_TAKEN} files were not taken" in status,
                 f"{len(kept)} kept; {status!r}")
    links = page.tab.evaluate("document.querySelectorAll('#downloads a[href^=\"blob:\"]').length")
    checks.check("the listing makes no download before a link is clicked", links == 0,
                 f"{links} downloads made")
    checks.check("a download is made when its link is clicked",
                 page.download(names[MOST_FILES_TAKEN - 1]) == design)


def check_headers(checks, origin, page_folder):
    """The server sends the page's policy as a header that no meta tag can
    carry: no other site may show the page in a frame."""
    policy = serve_page.page_policy(page_folder)
    for path in ("/", "/morva.wasm", "/morva-worker.js"):
        with urllib.request.urlopen(origin + path) as answer:
            got = answer.headers.get("Content-Security-Policy", "")
            nosniff = answer.headers.get("X-Content-Type-Options")
        checks.check(f"{path} is served with the page's policy and frame-ancestors 'none'",
                     got == policy and got.endswith("frame-ancestors 'none'") and
                     nosniff == "nosniff", got)


def check_framing_refused(checks, browser, origin):
    """A page of another address that frames the page gets nothing shown."""
    other = origin.replace("127.0.0.1", "localhost") + "/morva.svg"
    tab = browser.open_tab(other, own_storage=True)
    try:
        deadline = time.monotonic() + WAIT_S
        while tab.evaluate("document.readyState") != "complete":
            if time.monotonic() > deadline:
                raise RuntimeError("the other page did not load")
            time.sleep(0.05)
        tab.evaluate(f"""(() => {{
          const f = document.createElementNS('http://www.w3.org/1999/xhtml', 'iframe');
          f.src = {json.dumps(origin + "/")};
          const holder = document.createElementNS('http://www.w3.org/2000/svg', 'foreignObject');
          holder.setAttribute('width', '64'); holder.setAttribute('height', '64');
          holder.appendChild(f);
          document.documentElement.appendChild(holder);
        }})()""")
        refused = False
        deadline = time.monotonic() + 10
        while not refused and time.monotonic() < deadline:
            tab.evaluate("1")
            refused = any("frame-ancestors" in json.dumps(e) for e in tab.events)
            time.sleep(0.1)
        checks.check("another address cannot show the page in a frame", refused)
    finally:
        browser.close_tab(tab)


PHONE = (390, 844)
PHONE_LANDSCAPE = (844, 390)
TABLET = (820, 1180)
TABLET_LANDSCAPE = (1180, 820)


def describe(layout):
    frame = layout["frame"]
    return f"picture {frame[2]:.0f}x{frame[3]:.0f} at ({frame[0]:.0f}, {frame[1]:.0f})"


def check_layout(checks, page, device, name, shots):
    """The whole picture in the viewport, as large as fits beside or above
    the keys to tap, which never cover it."""
    set_device(page.tab, *device)
    page.wait_until("the page is laid out again",
                    f"innerWidth == {device[0]} && innerHeight == {device[1]}")
    time.sleep(0.2)
    layout = page.layout()
    frame, bar, keys = layout["frame"], layout["bar"], layout["keys"]
    width, height = layout["viewport"]
    whole = (frame[0] >= -0.5 and frame[1] >= -0.5 and frame[0] + frame[2] <= width + 0.5 and
             frame[1] + frame[3] <= height + 0.5)
    apart = bar is not None and (bar[1] >= frame[1] + frame[3] - 0.5 or
                                 bar[0] >= frame[0] + frame[2] - 0.5)
    line_apart = keys[1] >= frame[1] + frame[3] - 0.5
    # As large as fits: the picture fills the width, or the height but for
    # the key line under it.
    large = frame[2] >= width - 0.5 or frame[3] + keys[3] >= height - 30 or \
        (bar[0] >= frame[0] + frame[2] - 0.5 and frame[3] + keys[3] >= height - 30)
    checks.check(f"{name} {width}x{height}: the {describe(layout)} is whole, as large as fits, "
                 f"the keys to tap beside or under it", whole and apart and line_apart and large,
                 json.dumps(layout))
    if shots:
        page.screenshot(os.path.join(shots, f"{name}.png"))
    return layout


def tap_steps(page, script, on_snap):
    """Plays the script with taps only: each key tapped on the keys to tap
    once the program waits for it, each text typed on the keys or, where
    they have none for it, on the device's keyboard."""
    for step in parse_script(script):
        if step[0] == "idle":
            continue
        page.wait_for_key()
        if step[0] == "snap":
            on_snap(step[1])
        elif step[0] == "key":
            key = NAMED_KEYS[step[1]][1]
            page.tap(("Shift+" if step[2] else "") + key)
        else:
            for ch in step[1]:
                page.wait_for_key()
                if page.bar_has(ch.upper()):
                    page.tap(ch.upper())
                    continue
                if page.tab.evaluate("document.activeElement.id") != "typing":
                    page.tap("#text" if page.bar_has("#text") else "#number")
                page.type_on_device(ch)
    page.wait_for_key()


def check_phone(checks, browser, origin, server, morva, work, shots):
    """The page on a phone with a touch screen: a new design walked to the
    results page and saved with taps only, the same pictures as the keys
    give; then started with the network cut, the design loaded; upright and
    on its side, and on a tablet, the whole picture and the keys apart."""
    native, snaps, keep = (os.path.join(work, n) for n in ("native", "snaps", "failed"))
    for folder in (native, snaps, keep):
        os.makedirs(folder)
    run_native(morva, ROAD, native, snaps)
    run_native(morva, LOAD, native, snaps)
    tab = browser.open_tab(origin + "/", own_storage=True, device=PHONE)
    try:
        page = Page(browser, tab, keep)
        state = page.state()
        checks.check("a touch screen shows the keys to tap", state["tapping"] and
                     state["barKeys"] == ["F1", "F2", "F3", "Escape"], str(state["barKeys"]))
        checks.check("the key line on the title is empty: the title lists its keys",
                     state["keyLine"] == "", repr(state["keyLine"]))
        check_layout(checks, page, PHONE, "phone-title", shots)

        seen = {}

        def snap(name):
            why = differences(page, snaps, name)
            checks.check(f"tapped, the canvas equals the native snapshot {name}", not why, why)
            seen[name] = page.state()
            if shots and name in ("entry", "bode", "step", "results"):
                page.screenshot(os.path.join(shots, f"phone-{name}.png"))

        tap_steps(page, ROAD, snap)
        bode_line = seen.get("bode", {}).get("keyLine", "")
        checks.check("the key line on the Bode plot is empty: the plot lists its keys",
                     bode_line == "", repr(bode_line))
        checks.check("the key line on the results page is empty: the menu lists its keys",
                     seen.get("results", {}).get("keyLine") == "",
                     repr(seen.get("results", {}).get("keyLine")))
        page.wait_until("the tapped design is kept",
                        f"morvaState().files.includes('{DESIGN_FILE}') && morvaState().stored")

        # A number field opens the device's numeric keyboard.
        page.tap("F2")
        page.wait_for_key()
        page.tap("F1")
        page.wait_for_key()
        page.tap("1")
        page.wait_for_key()
        page.tap("#number")
        typing = page.tab.evaluate("[document.activeElement.id, "
                                   "document.getElementById('typing').inputMode]")
        checks.check("a number field opens the device's numeric keyboard",
                     typing == ["typing", "decimal"], str(typing))
        page.type_on_device("12")
        page.tap("Backspace")
        page.wait_for_key()
        field_keys = page.state()["barKeys"]
        checks.check("a field's keys: the number keyboard, Enter, Backspace, '.', '-', E, "
                     "F1, H, R and Esc", field_keys == ["#number", "Enter", "Backspace", ".",
                                                       "-", "E", "F1", "H", "R", "Escape"],
                     str(field_keys))
        line = page.state()["keyLine"]
        checks.check("the key line in a new design's field names Enter, Backspace and Esc",
                     line == "Enter Accept  Bksp Clear  Esc Main menu", repr(line))
        page.tap("F1")
        page.tap("Enter")
        page.wait_for_key()
        focus = page.tab.evaluate("document.activeElement.id")
        checks.check("the numeric keyboard stays open from one field to the next",
                     focus == "typing" and page.state()["screen"].startswith("NumberField"),
                     f"{focus!r} on {page.state()['screen']!r}")
        page.tap("Escape")
        page.wait_for_key()
        focus = page.tab.evaluate("document.activeElement.id")
        checks.check("leaving the fields closes the device's keyboard", focus != "typing",
                     repr(focus))

        # Started again with the network cut: the page comes from the copy the
        # browser keeps, and loads the design saved before.
        page.wait_until("the page is kept for starts without the network",
                        "morvaState().offline")
        tab.call("Network.emulateNetworkConditions", offline=True, latency=0,
                 downloadThroughput=0, uploadThroughput=0)
        server.unreachable = True
        asked = server.requests
        try:
            tab.call("Page.reload")
            page.wait_until_started()
            checks.check("with the network cut the page starts from its kept copy",
                         server.requests == asked, f"{server.requests - asked} requests reached "
                         "the server")
            play(checks, page, LOAD, snaps)
        finally:
            server.unreachable = False
            tab.call("Network.emulateNetworkConditions", offline=False, latency=0,
                     downloadThroughput=-1, uploadThroughput=-1)

        # Esc on the title ends the program; one button starts it again,
        # the designs kept.
        tap_steps(page, "F2 Esc", lambda name: None)
        page.wait_until("the program has ended", "morvaState().ended")
        shown = page.tab.evaluate("!document.getElementById('again').hidden")
        checks.check("after Esc on the title the page offers to start again", shown)
        # While the browser's storage refuses the files, starting again
        # waits for them: no reload that would lose them, one message, and
        # tries less and less often; once they are kept the program starts.
        page.tab.evaluate("""(() => {
          window.morvaRefuseStore = true;
          const real = FS.syncfs;
          FS.syncfs = function (populate, done) {
            if (!populate && window.morvaRefuseStore) {
              setTimeout(() => done('QuotaExceededError'), 0);
              return;
            }
            return real.apply(FS, arguments);
          };
          FS.writeFile('/morva/NOTES.TXT', 'written after the last store');
        })()""")
        at = page.tab.evaluate("""(() => { const r = document.getElementById('again')
          .getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
        page.tab.call("Input.synthesizeTapGesture", x=at[0], y=at[1], duration=40,
                      gestureSourceType="touch")
        page.wait_until("a refused store is said on the page",
                        "document.getElementById('status').textContent"
                        ".includes('could not be kept')")
        said = []
        for _ in range(12):
            said.append(page.tab.evaluate("document.getElementById('status').textContent"))
            time.sleep(0.25)
        tries = page.state()["storeTries"]
        checks.check("while storing fails the page is not loaded again", page.state()["ended"])
        # Backing off from 50 ms, doubling: 6 or 7 tries in about 3 s, where
        # a try every 50 ms would make 60.
        checks.check("while storing fails the page tries less and less often", 3 <= tries <= 8,
                     f"{tries} tries")
        checks.check("a refused store is said once, in one message", len(set(said)) == 1 and
                     "MORVA starts again once they are" in said[0], repr(set(said)))
        page.tab.evaluate("window.morvaRefuseStore = false")
        page.wait_until_started()
        checks.check("started again, the program has the designs kept",
                     DESIGN_FILE in page.state()["files"], str(page.state()["files"]))

        check_layout(checks, page, PHONE_LANDSCAPE, "phone-landscape-title", shots)
        tap_steps(page, LOAD.replace("snap:loaded", "") + " F4", lambda name: None)
        check_layout(checks, page, PHONE_LANDSCAPE, "phone-landscape-bode", shots)
        check_layout(checks, page, TABLET, "tablet-bode", shots)
        check_layout(checks, page, TABLET_LANDSCAPE, "tablet-landscape-bode", shots)
        check_layout(checks, page, PHONE, "phone-bode", shots)
        checks.check("the tapping raised no error", not tab.errors(), json.dumps(tab.errors())[:2000])
    finally:
        browser.close_tab(tab)


def check_new_build(checks, browser, page_folder, work):
    """A page kept for starts without the network is replaced by a new
    build: the next visit fetches it whole, and the reload after starts it,
    the old copy gone."""
    folder = os.path.join(work, "page")
    shutil.copytree(page_folder, folder)
    server = serve_page.page_server(folder, quiet=True)
    tab = browser.open_tab(f"http://127.0.0.1:{server.server_address[1]}/", own_storage=True)
    try:
        page = Page(browser, tab, work)
        page.wait_until("the page is kept", "morvaState().offline")
        kept = tab.evaluate("caches.keys()", await_promise=True)
        with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
            f.write(text.replace("Designs are kept in this browser;",
                                 "Designs are kept in this browser (a new build);"))
        subprocess.run(["cmake", f"-DWORKER={ROOT}/src/platform/web/morva-worker.js",
                        f"-DPAGE_DIR={folder}", "-DVERSION=new", "-P",
                        os.path.join(ROOT, "web", "worker.cmake")], check=True,
                       capture_output=True)
        tab.call("Page.reload")
        page.wait_until_started()
        deadline = time.monotonic() + WAIT_S
        while True:
            now_kept = tab.evaluate("caches.keys()", await_promise=True)
            if len(now_kept) == 1 and now_kept != kept:
                break
            if time.monotonic() > deadline:
                break
            time.sleep(0.1)
        tab.call("Page.reload")
        page.wait_until_started()
        status = tab.evaluate("document.getElementById('status').textContent")
        checks.check("a new build replaces the copy kept for starts without the network",
                     len(kept) == 1 and len(now_kept) == 1 and now_kept != kept and
                     "a new build" in status, f"{kept} then {now_kept}; {status!r}")
    finally:
        browser.close_tab(tab)
        server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", required=True, help="the built page (build-web)")
    parser.add_argument("--morva", required=True, help="the native program")
    parser.add_argument("--chromium", default=os.environ.get("CHROMIUM") or shutil.which("chromium"))
    parser.add_argument("--shots", help="a folder for screenshots of the page on a phone and a tablet")
    options = parser.parse_args()
    options.morva = os.path.abspath(options.morva)
    if not options.chromium:
        print("page_test: no chromium on PATH (CHROMIUM or --chromium names one)", file=sys.stderr)
        return 2

    work = tempfile.mkdtemp(prefix="morva-page-")
    checks = Checks()
    size = sum(os.path.getsize(os.path.join(options.page, f)) for f in os.listdir(options.page))
    checks.check(f"the page is under 3 MB ({size} bytes)", size < MOST_PAGE_BYTES)

    server = serve_page.page_server(os.path.abspath(options.page), quiet=True)
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    browser = None
    try:
        profile = os.path.join(work, "profile")
        os.makedirs(profile)
        browser = Browser(options.chromium, profile)
        check_headers(checks, origin, os.path.abspath(options.page))
        check_framing_refused(checks, browser, origin)
        check_design_road(checks, browser, origin, options.morva, os.path.join(work, "road"))
        check_phone(checks, browser, origin, server, options.morva, os.path.join(work, "phone"),
                    options.shots and os.path.abspath(options.shots))
        check_new_build(checks, browser, os.path.abspath(options.page),
                        os.path.join(work, "new-build"))
        sessions = os.path.join(work, "sessions")
        os.makedirs(sessions)
        replay_sessions(checks, browser, origin, options.morva, sessions)
    except Exception as error:  # a step that cannot go on fails the test, not the run
        checks.check("the page test ran to its end", False, f"{type(error).__name__}: {error}")
    finally:
        if browser:
            browser.close()
        server.shutdown()
    print(f"{checks.passed} passed, {checks.failed} failed")
    if checks.failed:
        print(f"page_test: the files of the run are in {work}", file=sys.stderr)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
