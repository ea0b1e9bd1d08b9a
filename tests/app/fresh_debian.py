#!/usr/bin/env python3
"""The Debian package on a fresh Debian 12: installed with apt into a minimal bookworm root (so
its Depends come from Debian's archive), then started headless there as a player would.

  fresh_debian.py --cpack CPACK --config CPackConfig.cmake --exe BUILT_GAME
  fresh_debian.py --deb snackshack_*.deb --exe BUILT_GAME

The root is made once with debootstrap and kept in $XDG_CACHE_HOME/snackshack-debian (keyed by
the suite and debootstrap's version); every run works on a copy of it. Downloaded packages are
kept there too, so a warm run needs the network only when Debian has moved on. Exit 77 (skipped,
one line saying why) when it cannot run here: not root, no debootstrap, no network, no mounts.
"""
import argparse
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

SKIP = 77
SUITE = "bookworm"
RECIPE = 1  # bump when the root is made differently
MIRROR = os.environ.get("SS_DEBIAN_MIRROR", "http://deb.debian.org/debian")
SECURITY = os.environ.get("SS_DEBIAN_SECURITY", "http://deb.debian.org/debian-security")
PLAYER = "player"
SHOT_AT = "3"
NETWORK_WORDS = ("Temporary failure resolving", "Could not resolve", "Failed to fetch",
                 "Unable to connect", "Connection failed", "Connection timed out", "Network is unreachable")


# Root's tools live in sbin, which a test runner's PATH may lack.
os.environ["PATH"] = os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin"


def log(msg):
    print(f"[fresh-debian {time.strftime('%H:%M:%S')}] {msg}", flush=True)


def skip(why):
    print(f"fresh Debian 12 test skipped: {why}", flush=True)
    sys.exit(SKIP)


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def in_root(root, *cmd, env=None):
    base = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "DEBIAN_FRONTEND": "noninteractive"}
    base.update(env or {})
    return run(["chroot", str(root), "/usr/bin/env", "-i"] + [f"{k}={v}" for k, v in base.items()] + list(cmd))


class Proc:
    """/proc mounted in a root for as long as the block runs (the game finds itself through it)."""

    def __init__(self, root):
        self.path = Path(root) / "proc"

    def __enter__(self):
        if run(["mount", "-t", "proc", "proc", str(self.path)]).returncode != 0:
            skip("cannot mount /proc in a chroot here")
        return self

    def __exit__(self, *exc):
        run(["umount", "-l", str(self.path)])


def remove_root(root):
    # Never delete through a mount that is still there.
    if os.path.ismount(Path(root) / "proc"):
        raise RuntimeError(f"{root}/proc is still mounted; left in place")
    shutil.rmtree(root, ignore_errors=True)


def cached_root(cache):
    """The minimal bookworm root, made on first use."""
    version = run(["dpkg-query", "-W", "-f=${Version}", "debootstrap"]).stdout.strip() or "unknown"
    key = f"{SUITE}-minbase-debootstrap{version}-r{RECIPE}"
    done = cache / key
    if (done / "root" / "etc" / "debian_version").exists():
        return done / "root", False
    work = Path(tempfile.mkdtemp(prefix=f"{key}.", dir=cache))
    root = work / "root"
    log(f"making {key} with debootstrap from {MIRROR} (once)")
    debs = cache / "debootstrap-debs"
    debs.mkdir(exist_ok=True)
    made = run(["debootstrap", "--variant=minbase", f"--cache-dir={debs}", SUITE, str(root), MIRROR])
    if made.returncode != 0:
        tail = "\n".join(made.stdout.splitlines()[-5:])
        shutil.rmtree(work, ignore_errors=True)
        skip(f"debootstrap {SUITE} from {MIRROR} failed (no network?):\n{tail}")
    # A fresh machine's sources: the release, its updates and security.
    (root / "etc/apt/sources.list").write_text(
        f"deb {MIRROR} {SUITE} main\ndeb {MIRROR} {SUITE}-updates main\ndeb {SECURITY} {SUITE}-security main\n")
    shutil.copy("/etc/resolv.conf", root / "etc/resolv.conf")
    with Proc(root):
        updated = in_root(root, "apt-get", "update", "-qq")
    if updated.returncode != 0:
        remove_root(work)
        skip(f"apt-get update in the new root failed (no network?):\n{updated.stdout[-600:]}")
    in_root(root, "apt-get", "clean")
    shutil.rmtree(done, ignore_errors=True)
    done.mkdir()
    os.rename(root, done / "root")
    shutil.rmtree(work, ignore_errors=True)
    return done / "root", True


def network_trouble(text):
    return any(w in text for w in NETWORK_WORDS)


def read_png(path):
    """RGB(A) pixels of an 8-bit PNG as (width, height, channels, bytes)."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    at, idat = 8, b""
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"{path}: depth {depth}, colour type {colour}"
            ch = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, stride = zlib.decompress(idat), w * ch
    out, prev = bytearray(), bytearray(stride)
    for y in range(h):
        f, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if f else 0):
            a = row[i - ch] if i >= ch else 0
            b, c = prev[i], (prev[i - ch] if i >= ch else 0)
            if f == 1:
                row[i] = (row[i] + a) & 255
            elif f == 2:
                row[i] = (row[i] + b) & 255
            elif f == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += row
        prev = row
    return w, h, ch, bytes(out)


def compare_pictures(got, want):
    """Failures, empty when the installed game drew what the built one draws."""
    gw, gh, gc, gp = read_png(got)
    ww, wh, wc, wp = read_png(want)
    if (gw, gh) != (ww, wh):
        return [f"picture is {gw}x{gh}, the built game's {ww}x{wh}"]
    n = gw * gh
    off = sum(1 for i in range(n) if max(abs(gp[i * gc + k] - wp[i * wc + k]) for k in range(3)) > 24)
    colours = len({gp[i * gc:i * gc + 3] for i in range(0, n, 97)})
    fails = []
    if off > n // 100:
        fails.append(f"{off} of {n} pixels differ from the built game's picture")
    if colours < 16:
        fails.append(f"picture has only {colours} colours: nothing drawn?")
    return fails


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cpack")
    ap.add_argument("--config")
    ap.add_argument("--deb")
    ap.add_argument("--exe", required=True)
    args = ap.parse_args()

    if os.geteuid() != 0:
        skip("needs root (chroot, mount)")
    if not shutil.which("debootstrap"):
        skip("debootstrap is not installed (scripts/deps.sh installs it)")
    cache = Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "snackshack-debian"
    archives = cache / "archives"
    archives.mkdir(parents=True, exist_ok=True)
    work = Path(tempfile.mkdtemp(prefix="snackshack-fresh-"))
    fails = []
    try:
        deb = Path(args.deb) if args.deb else None
        if deb is None:
            packed = run([args.cpack, "-G", "DEB", "--config", args.config, "-B", str(work / "package")])
            debs = sorted((work / "package").glob("*.deb"))
            if packed.returncode != 0 or not debs:
                print(packed.stdout)
                return 1
            deb = debs[0]
        if not deb.is_file():
            print(f"no package {deb}")
            return 1
        started = time.monotonic()
        with open(cache / "lock", "w") as lock:  # one maker of the root, several users
            fcntl.flock(lock, fcntl.LOCK_EX)
            base, made = cached_root(cache)
            if made:
                log(f"root made in {time.monotonic() - started:.0f} s")
            root = work / "root"
            copied = run(["cp", "-a", "--reflink=auto", str(base), str(root)])
        if copied.returncode != 0:
            print(copied.stdout)
            return 1
        log(f"fresh copy of the root ready after {time.monotonic() - started:.1f} s")
        shutil.copy("/etc/resolv.conf", root / "etc/resolv.conf")
        pool = root / "var/cache/apt/archives"
        for f in archives.glob("*.deb"):
            try:
                os.link(f, pool / f.name)
            except OSError:
                shutil.copy(f, pool / f.name)
        shutil.copy(deb, root / "tmp" / deb.name)

        with Proc(root):
            # Depends alone must carry the game: a missing one shows as a failed start below.
            install = ["apt-get", "install", "-y", "-q", "--no-install-recommends", f"/tmp/{deb.name}"]
            got = in_root(root, *install)
            if got.returncode != 0 and network_trouble(got.stdout):
                log("the root's package lists are stale; updating them")
                in_root(root, "apt-get", "update", "-qq")
                got = in_root(root, *install)
            if got.returncode != 0:
                if network_trouble(got.stdout):
                    skip(f"cannot fetch the Depends from {MIRROR} (no network?)")
                print(got.stdout)
                fails.append("apt-get install of the package failed")
                raise StopIteration
            log(f"installed with apt after {time.monotonic() - started:.1f} s: "
                f"{sum(1 for _ in pool.glob('*.deb'))} packages in the pool")
            for f in pool.glob("*.deb"):  # whole files only: other runs link them
                if not (archives / f.name).exists():
                    part = archives / f".{f.name}.{os.getpid()}"
                    shutil.copy(f, part)
                    os.replace(part, archives / f.name)

            for f in ["usr/bin/snackshack", "usr/share/applications/snackshack.desktop",
                      "usr/share/icons/hicolor/scalable/apps/snackshack.svg",
                      "usr/share/snackshack/assets/build.json", "usr/share/snackshack/sounds/AudioClip/bgm.ogg"]:
                if not (root / f).is_file():
                    fails.append(f"/{f} is not installed")

            made_user = in_root(root, "useradd", "--create-home", "--shell", "/bin/sh", PLAYER)
            if made_user.returncode != 0:
                print(made_user.stdout)
                fails.append("cannot add a player account")
                raise StopIteration
            home = root / "home" / PLAYER
            uid = home.stat().st_uid
            marker = time.time()
            time.sleep(0.05)
            game = ["/usr/bin/snackshack", "--headless", "--seconds", "5", "--trace",
                    "--screenshot-at", SHOT_AT]
            played = subprocess.run(
                ["chroot", f"--userspec={PLAYER}:{PLAYER}", str(root), "/usr/bin/env", "-i",
                 f"HOME=/home/{PLAYER}", "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "LP_NUM_THREADS=2"]
                + game + [f"/home/{PLAYER}/shots"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd="/")
            log(f"played after {time.monotonic() - started:.1f} s")
        trace = played.stdout.splitlines()
        scenes = [line.split(" ", 2)[2] for line in trace if line.split(" ")[1:2] == ["scene"]]
        if played.returncode != 0:
            fails.append(f"the game exited with {played.returncode}")
        for bad in ("resource not found", "not a WAV or Ogg", "error while loading shared libraries"):
            if bad in played.stderr:
                fails.append(f"the game said \"{bad}\"")
        if scenes[:2] != ["Loading", "Main"]:
            fails.append(f"scenes were {scenes}, not Loading then Main")
        if not any(" loop bgm" in line for line in trace):
            fails.append("the menu's music did not start")

        # The player's files are in the player's home, owned by the player, and nothing else moved.
        settings = home / ".local/share/snackshack/settings.json"
        if not settings.is_file():
            fails.append(f"no {settings.relative_to(root)}")
        elif settings.stat().st_uid != uid:
            fails.append("the settings are not the player's")
        strays = []
        for top in ("etc", "usr", "var", "opt", "root", "srv"):
            for dirpath, _, files in os.walk(root / top):
                for f in files:
                    p = Path(dirpath) / f
                    if not p.is_symlink() and p.stat().st_mtime > marker:
                        strays.append(str(p.relative_to(root)))
        if strays:
            fails.append(f"the game wrote outside the player's home: {strays[:5]}")

        shot = home / "shots" / f"shot-{int(SHOT_AT):04d}.000.png"
        if not shot.is_file():
            fails.append(f"no picture at {shot.relative_to(root)}")
        else:
            # The root has no OpenGL (Recommends are not installed), so the game draws in
            # software there; the built game is made to as well, and the two must agree.
            ref = work / "ref"
            subprocess.run([str(Path(args.exe).resolve()), "--headless", "--seconds", "5", "--data-dir", str(ref / "data"),
                            "--screenshot-at", SHOT_AT, str(ref / "shots")],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd="/",
                           env=dict(os.environ, SDL_VIDEO_EGL_DRIVER="/nonexistent/libEGL.so"))
            fails += compare_pictures(shot, ref / "shots" / shot.name)
            kept = Path(tempfile.gettempdir()) / "snackshack-fresh-debian.png"
            shutil.copy(shot, kept)
            log(f"the picture the installed game drew: {kept}")

        # The menu entry starts what was installed, with the icon that was installed.
        desktop = root / "usr/share/applications/snackshack.desktop"
        if desktop.is_file():
            entry = dict(line.split("=", 1) for line in desktop.read_text().splitlines() if "=" in line)
            exe = (entry.get("Exec", "").split() or [""])[0]
            found = (root / exe.lstrip("/")).is_file() if exe.startswith("/") else any(
                (root / d / exe).is_file() for d in ("usr/bin", "usr/games")) if exe else False
            if not found:
                fails.append(f"the desktop entry starts \"{exe}\", which is not installed")
            icon = entry.get("Icon", "")
            if not icon or not list((root / "usr/share/icons").rglob(f"{icon}.*")):
                fails.append(f"the desktop entry's icon \"{icon}\" is not installed")

        # Removing the game takes all of its files and leaves the player's.
        with Proc(root):
            purged = in_root(root, "apt-get", "purge", "-y", "-q", "snackshack")
        if purged.returncode != 0:
            print(purged.stdout)
            fails.append("apt-get purge of the game failed")
        else:
            left = [f for f in ("usr/bin/snackshack", "usr/share/snackshack",
                                "usr/share/applications/snackshack.desktop") if (root / f).exists()]
            if left:
                fails.append(f"still there after the game was purged: {left}")
            if not settings.is_file():
                fails.append("purging the game took the player's settings")
    except StopIteration:
        pass
    finally:
        try:
            remove_root(work)
        except RuntimeError as e:
            fails.append(str(e))
    if fails:
        print(played.stderr[-2000:] if "played" in locals() else "")
        for f in fails:
            print(f"FAIL: {f}")
        return 1
    log(f"the package installs and runs on a fresh Debian 12 ({time.monotonic() - started:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
