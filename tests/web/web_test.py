#!/usr/bin/env python3
"""The web page played in headless Chromium, as a child at a browser would.

Serves build/web on 127.0.0.1 (with the test scripts under /scripts/), opens the page with
report=1 so it posts its console lines, pictures and end back here, and checks them:
  1. from the loading bar through the menu into the washing scene to its next-scene button,
     with the sounds on the way and a picture that is not blank;
  2. the music switched off in the menu, then the page reloaded: the menu stays quiet.
Exit 0 when every check holds. `--url-only` prints the address of run 1 and serves until stopped.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit


class Run:
    def __init__(self):
        self.lines = []  # (stream, text)
        self.shots = {}
        self.end = None
        self.done = threading.Event()
        self.next_query = ""  # what the page loads after this run ("" = stay)


class Handler(SimpleHTTPRequestHandler):
    page_dir = "."
    scripts_dir = "."
    run = None

    def log_message(self, *args):
        pass

    def translate_path(self, path):
        path = unquote(urlsplit(path).path)
        if path.startswith("/scripts/"):
            name = os.path.basename(path)
            return os.path.join(self.scripts_dir, name)
        rel = os.path.normpath(path.lstrip("/"))
        if rel.startswith(".."):
            return os.path.join(self.page_dir, "missing")
        return os.path.join(self.page_dir, rel)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        path = urlsplit(self.path).path
        run = Handler.run
        reply = b""
        if path == "/report/log":
            run.lines.extend(tuple(x) for x in json.loads(body))
        elif path.startswith("/report/shot/"):
            run.shots[unquote(path[len("/report/shot/"):])] = body
        elif path == "/report/end":
            run.end = body.decode()
            reply = run.next_query.encode()
            run.done.set()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


def png_pixels(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB/RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def colours(data):
    w, h, bpp, rows = png_pixels(data)
    seen = set()
    for y in range(0, h, 8):
        row = rows[y]
        for x in range(0, w, 8):
            seen.add(row[x * bpp:x * bpp + 3])
    return w, h, len(seen)


def chromium_command(chromium, profile, url):
    cmd = [chromium, "--headless=new", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic",
           "--disable-default-apps", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
           "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--window-size=1280,720", "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        cmd.append("--no-sandbox")  # Chromium will not start as root without it
    return cmd + [url]


def trace(run):
    """Trace lines as (time, event text)."""
    out = []
    for stream, text in run.lines:
        parts = text.split(" ", 1)
        if stream == "out" and len(parts) == 2:
            try:
                out.append((float(parts[0]), parts[1]))
            except ValueError:
                pass
    return out


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print("ok   " + what)
        else:
            self.failed += 1
            print("FAIL " + what + (": " + detail if detail else ""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--page", required=True, help="the built page (build/web)")
    ap.add_argument("--scripts", required=True, help="tests/scripts")
    ap.add_argument("--chromium", default=os.environ.get("SS_CHROMIUM") or shutil.which("chromium"))
    ap.add_argument("--out", help="keep the pictures here")
    ap.add_argument("--timeout", type=float, default=240)
    args = ap.parse_args()
    if not args.chromium:
        print("web test skipped: chromium is not installed")
        return 0

    Handler.page_dir = os.path.abspath(args.page)
    Handler.scripts_dir = os.path.abspath(args.scripts)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    profile = tempfile.mkdtemp(prefix="snackshack-web-")
    checks = Checks()
    browser = None

    def wait(run, what):
        if not run.done.wait(args.timeout):
            checks.check(False, what + " ends", "no end reported in %.0f s" % args.timeout)
            return False
        return True

    def dump(run):
        for stream, text in run.lines[-40:]:
            print("   | %s %s" % (stream, text))

    try:
        # 1. The path a child takes to the first cooking scene, and through it.
        play = Run()
        music_off = Run()
        quiet = Run()
        play.next_query = "?report=1&trace=1&seed=3&script=scripts/main_music_off.script&seconds=6"
        music_off.next_query = "?report=1&trace=1&seed=3&seconds=5"
        Handler.run = play
        url = base + "?report=1&trace=1&frametimes=1&seed=3&script=scripts/fries_1_from_loading.script" \
                     "&seconds=27&shots=20"
        browser = subprocess.Popen(chromium_command(args.chromium, profile, url),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if wait(play, "the washing path"):
            t = trace(play)
            scenes = [e[len("scene "):] for _, e in t if e.startswith("scene ")]
            checks.check(play.end == "0", "the washing path ends cleanly", "end " + str(play.end))
            checks.check(scenes == ["Loading", "Main", "ChooseFoodType", "Fries_1", "Fries_2"],
                         "loading bar, menu, chooser, washing, next scene", " ".join(scenes))
            sounds = [e for _, e in t if e.startswith(("sound ", "loop "))]
            checks.check("loop bgm" in sounds, "the menu's music plays", " ".join(sounds[:20]))
            checks.check("sound success" in sounds, "the washing ends in success", " ".join(sounds))
            shot = play.shots.get("shot-0020.000.png")
            if shot is None:
                checks.check(False, "a picture of the washing scene", "none sent: %s" % list(play.shots))
            else:
                w, h, n = colours(shot)
                checks.check(w >= 640 and h >= 360 and n >= 50,
                             "the picture is the game, not blank", "%dx%d, %d colours" % (w, h, n))
                if args.out:
                    os.makedirs(args.out, exist_ok=True)
                    with open(os.path.join(args.out, "web-fries_1.png"), "wb") as f:
                        f.write(shot)
            frame = [x for s, x in play.lines if s == "err" and " ms a frame" in x]
            if frame:
                print("     " + frame[-1])
            if checks.failed:
                dump(play)

        # 2. The music switched off, and the page reloaded: the switch is kept.
        Handler.run = music_off
        if play.done.is_set() and wait(music_off, "switching the music off"):
            t = trace(music_off)
            checks.check(music_off.end == "0", "the music run ends cleanly", str(music_off.end))
            checks.check(any(e == "stop bgm" for _, e in t), "the switch stops the music",
                         " ".join(e for _, e in t))
            Handler.run = quiet
            if wait(quiet, "the reloaded menu"):
                t = trace(quiet)
                events = [e for _, e in t]
                checks.check("scene Main" in events, "the reloaded page reaches the menu", " ".join(events))
                checks.check(not any(e.endswith(" bgm") for e in events),
                             "after the reload the menu stays quiet", " ".join(events))
                if checks.failed:
                    dump(quiet)
    finally:
        if browser:
            browser.terminate()
            try:
                browser.wait(10)
            except subprocess.TimeoutExpired:
                browser.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print("web: %d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
