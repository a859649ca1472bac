#!/usr/bin/env python3
"""From Retro! to the intro's first frame, against a bare SDL2 + OpenGL
program's start to its first frame, on an X server of the benchmark's own:
interleaved runs, medians, as a ratio.

    bench/start/vs_bare_program.py [--build build] [--runs 9] [--cores 2-14]
                                   [--wait 0.5]

The intro is started as a user starts it: its launcher comes up, and --wait
seconds later Retro! is clicked (through the X server's test extension, the
pointer already on the button); the time runs from the click. The bare
program (build/bench/start/bare_gl) makes a window of the intro's size with a
GL context, clears it and swaps; its time runs from the moment it is started.
Both say when their first frame was handed to the display on the steady clock
(CRACKTRO_REPORT_FIRST_FRAME for the intro), which this script reads too.
Programs and servers run pinned to --cores (taskset). The sound goes to a
PulseAudio daemon of the benchmark's own with a null sink, as on a desktop
(SDL's disk driver where pulseaudio is not installed, whose shared file makes
a device wait for the one closing before it); SDL_AUDIODRIVER, when set,
names another.
"""
import argparse
import ctypes
import os
import re
import selectors
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = "^Amiga Cracktro Remake$"
LAUNCHER_SIZE = (360, 120)  # the launcher's client area
RETRO = (150, 95)  # a point on Retro!, from the launcher's corner
FIRST_FRAME = re.compile(rb"first frame (\d+)")


def start_sound_server(work, cores):
    """A PulseAudio daemon with a null sink; returns (process, environment)."""
    folder = os.path.join(work, "pulse")
    os.mkdir(folder)
    with open(os.path.join(folder, "default.pa"), "w") as f:
        f.write("load-module module-null-sink sink_name=out\n"
                f"load-module module-native-protocol-unix socket={folder}/native "
                "auth-anonymous=1\nset-default-sink out\n")
    as_user = []
    if os.getuid() == 0:
        # PulseAudio refuses to run as root: as nobody, in a folder of its own.
        os.chmod(work, 0o711)
        for path in (folder, os.path.join(folder, "default.pa")):
            os.chown(path, 65534, 65534)
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    os.chmod(folder, 0o700)
    daemon = subprocess.Popen(
        as_user + ["env", "-i", f"HOME={folder}", f"XDG_RUNTIME_DIR={folder}",
                   f"PATH={os.environ.get('PATH', '/usr/bin:/bin')}", "taskset", "-c", cores,
                   "pulseaudio", "-n", "-F", f"{folder}/default.pa", "--daemonize=no",
                   "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(PULSE_SERVER=f"unix:{folder}/native", SDL_AUDIODRIVER="pulseaudio")
    for _ in range(100):
        if subprocess.run(["pactl", "info"], env=dict(os.environ, **env),
                          capture_output=True).returncode == 0:
            return daemon, env
        time.sleep(0.1)
    daemon.kill()
    sys.exit("vs_bare_program: the PulseAudio daemon does not answer")


def start_server(work, cores):
    """Xvfb on a free display of its own; returns (process, display)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["taskset", "-c", cores, "Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
         "-noreset", "-screen", "0", "1920x1080x24"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(work, "xvfb.log"), "wb"))
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        sys.exit("vs_bare_program: Xvfb did not start")
    return server, ":" + number


class Pointer:
    """The X server's test extension, one connection kept open, so that a
    click costs no program start."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in (self.x11.XFlush, self.x11.XSync, self.x11.XCloseDisplay):
            f.argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if f is self.x11.XSync else [])
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit("vs_bare_program: cannot open the display " + display)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XSync(self.display, 0)

    def click(self):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def first_frame(process, deadline):
    """The steady-clock time the program prints for its first frame."""
    selector = selectors.DefaultSelector()
    selector.register(process.stderr, selectors.EVENT_READ)
    said = b""
    while time.monotonic() < deadline:
        if not selector.select(timeout=max(0.0, deadline - time.monotonic())):
            break
        chunk = os.read(process.stderr.fileno(), 4096)
        if not chunk:
            break
        said += chunk
        found = FIRST_FRAME.search(said)
        if found:
            return int(found.group(1))
    sys.exit(f"vs_bare_program: no first frame from {process.args[-1]}: {said.decode()[-300:]}")


def launcher_window(env, deadline):
    """The launcher's window and its corner, once it is shown."""
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE], env=env,
                               capture_output=True, text=True).stdout.split()
        for wid in found:
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env,
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split())
            if (int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))) == LAUNCHER_SIZE:
                return int(values["X"]), int(values["Y"])
        time.sleep(0.02)
    sys.exit("vs_bare_program: no launcher")


def end(process):
    # Both end in order on SIGTERM, as on a close request.
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    process.stderr.close()


def bare_run(bare, cores, env):
    started = time.monotonic_ns()
    process = subprocess.Popen(["taskset", "-c", cores, bare], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    shown = first_frame(process, time.monotonic() + 20)
    end(process)
    return (shown - started) / 1e6


def intro_run(cracktro, cores, env, pointer, wait):
    process = subprocess.Popen(["taskset", "-c", cores, cracktro], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    x, y = launcher_window(env, time.monotonic() + 20)
    pointer.move(x + RETRO[0], y + RETRO[1])
    time.sleep(wait)
    clicked = time.monotonic_ns()
    pointer.click()
    shown = first_frame(process, time.monotonic() + 20)
    end(process)
    return (shown - clicked) / 1e6


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--cores", default=",".join(map(str, sorted(os.sched_getaffinity(0)))))
    parser.add_argument("--wait", type=float, default=0.5,
                        help="seconds between the launcher showing and the click")
    args = parser.parse_args()

    cracktro = os.path.join(args.build, "bin", "cracktro")
    bare = os.path.join(args.build, "bench", "start", "bare_gl")
    for path in (cracktro, bare):
        if not os.access(path, os.X_OK):
            sys.exit(f"vs_bare_program: {path} is not built")
    for tool in ("Xvfb", "xdotool", "taskset"):
        if shutil.which(tool) is None:
            sys.exit(f"vs_bare_program: no {tool} (scripts/setup.sh installs it)")

    with tempfile.TemporaryDirectory() as work:
        server, display = start_server(work, args.cores)
        sound = None
        try:
            env = dict(os.environ, DISPLAY=display, CRACKTRO_REPORT_FIRST_FRAME="1")
            env.pop("WAYLAND_DISPLAY", None)
            if "SDL_AUDIODRIVER" not in env:
                if shutil.which("pulseaudio") and shutil.which("pactl"):
                    sound, sound_env = start_sound_server(work, args.cores)
                    env.update(sound_env)
                else:
                    env.update(SDL_AUDIODRIVER="disk",
                               SDL_DISKAUDIOFILE=os.path.join(work, "sound.raw"))
            pointer = Pointer(display)
            intro, plain = [], []
            for run in range(args.runs):
                # Each goes first in every other pair.
                if run % 2:
                    plain.append(bare_run(bare, args.cores, env))
                    intro.append(intro_run(cracktro, args.cores, env, pointer, args.wait))
                else:
                    intro.append(intro_run(cracktro, args.cores, env, pointer, args.wait))
                    plain.append(bare_run(bare, args.cores, env))
                print(f"run {run + 1}: Retro! to the first frame {intro[-1]:.1f} ms, "
                      f"bare program {plain[-1]:.1f} ms", flush=True)
            pointer.close()
        finally:
            for process in (sound, server):
                if process:
                    process.terminate()
                    process.wait()
    a, b = statistics.median(intro), statistics.median(plain)
    print(f"Retro! to the intro's first frame: median {a:.1f} ms ({min(intro):.1f} to "
          f"{max(intro):.1f})")
    print(f"bare SDL2 + GL program, start to its first frame: median {b:.1f} ms "
          f"({min(plain):.1f} to {max(plain):.1f})")
    print(f"ratio {a / b:.2f}x ({args.runs} interleaved runs, cores {args.cores}, "
          f"click {args.wait} s after the launcher showed, sound through "
          f"{env['SDL_AUDIODRIVER']})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
