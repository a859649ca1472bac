#!/usr/bin/env python3
"""CPU time per output second of sc68-render against a module player
(openmpt123, with its default 8-tap filter and with linear interpolation) on
the same four squares, one core, interleaved runs, medians, as ratios.

    bench/engine/vs_module_player.py [--build build] [--runs 7] [--seconds 307] [--core N]

Skips (status 0, a note) when openmpt123 is not installed: it is only a
yardstick (apt-get install openmpt123).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import wave


def cpu_seconds(argv, cwd):
    """User plus system CPU time of one run of argv."""
    process = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    err = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed: {err.strip()}")
    return usage.ru_utime + usage.ru_stime


def wav_seconds(path):
    with wave.open(path) as w:
        return w.getnframes() / w.getframerate()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=307.0)
    parser.add_argument("--core", type=int, default=os.sched_getaffinity(0).__iter__().__next__())
    args = parser.parse_args()

    openmpt = shutil.which("openmpt123")
    if openmpt is None:
        print("vs_module_player: openmpt123 is not installed; skipped")
        return 0
    render = os.path.join(args.build, "bin", "sc68-render")
    squares = os.path.join(args.build, "bench", "engine", "four_squares")
    for path in (render, squares):
        if not os.access(path, os.X_OK):
            sys.exit(f"vs_module_player: {path} is not built")
    pin = ["taskset", "-c", str(args.core)] if shutil.which("taskset") else []

    with tempfile.TemporaryDirectory() as work:
        subprocess.run([squares, str(args.seconds), "squares.sc68", "squares.mod"], cwd=work,
                       check=True)
        cases = {
            "sc68-render": [render, "squares.sc68", "squares.wav", str(args.seconds)],
            "openmpt123 8-tap": [openmpt, "--render", "--force", "-q", "--samplerate", "44100",
                                 "--no-float", "--filter", "8", "squares.mod"],
            "openmpt123 linear": [openmpt, "--render", "--force", "-q", "--samplerate", "44100",
                                  "--no-float", "--filter", "2", "squares.mod"],
        }
        outputs = {"sc68-render": "squares.wav", "openmpt123 8-tap": "squares.mod.wav",
                   "openmpt123 linear": "squares.mod.wav"}
        per_second = {name: [] for name in cases}
        for _ in range(args.runs):
            for name, argv in cases.items():
                cpu = cpu_seconds(pin + argv, work)
                per_second[name].append(cpu / wav_seconds(os.path.join(work, outputs[name])))

    median = {name: statistics.median(v) for name, v in per_second.items()}
    print(f"CPU per output second, median of {args.runs} interleaved runs on core {args.core}")
    for name, value in median.items():
        print(f"  {name:18} {value * 1000:8.3f} ms")
    mine = median["sc68-render"]
    print(f"sc68-render / openmpt123 8-tap:  {mine / median['openmpt123 8-tap']:.3f}x (goal 0.25x)")
    print(f"sc68-render / openmpt123 linear: {mine / median['openmpt123 linear']:.3f}x (goal 0.4x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
