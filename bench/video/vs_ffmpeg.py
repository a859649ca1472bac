#!/usr/bin/env python3
"""cracktro-video's time against its ffmpeg alone: for each format, the tool
with the ffmpeg it runs, against the same ffmpeg command reading the same
frames and the same sound from files, on one core, interleaved pairs, medians,
as ratios. What the ratio says above 1 is the tool's own share: the intro's
frames, their conversion and the pipe. Beside them the floor: the same ffmpeg
reading the same frames from a pipe that cat fills from the file, which is
what the pipe alone costs. Each time is given as wall time and as the CPU
time of all the processes a run makes (user and system), which a shared
machine disturbs less; with perf installed, also the tool's own CPU time.

    bench/video/vs_ffmpeg.py [--build build] [--runs 7] [--seconds 10] [--core N]
                             [--format mp4 --format mkv ...]

The frames and the command are caught once by an ffmpeg of the script's own
put first on PATH, which keeps what the tool gives it; the real one then
reads them from a file. Skips (status 0, a note) when ffmpeg is not installed.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Keeps the arguments, the frames from standard input and the sound file,
# then writes a byte so that the tool takes the run for a video.
CATCHER = """#!/bin/sh
printf '%s\\n' "$@" > "$CATCH/arguments"
for a; do case $a in file:*.wav) cp "${a#file:}" "$CATCH/sound.wav";; esac; done
cat > "$CATCH/frames"
printf x >&3
"""


def seconds_of(argv, env=None):
    """Wall time and CPU time of one run of argv and every process it waited
    for; the tool and its ffmpeg share the core."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    took = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{argv[0]} failed: {err.decode(errors='replace').strip()}")
    return took, usage.ru_utime + usage.ru_stime


def own_seconds(perf, argv, work):
    """CPU time of the first process of argv alone (not its children), by
    perf's task clock."""
    out = os.path.join(work, "perf.txt")
    seconds_of(argv[:3] + [perf, "stat", "-i", "-x,", "-e", "task-clock", "-o", out] + argv[3:])
    with open(out) as f:
        for line in f:
            fields = line.split(",")
            if len(fields) > 2 and fields[2] == "task-clock":
                return float(fields[0]) / 1000
    return float("nan")


def median_line(name, times, seconds):
    wall = statistics.median(t for t, _ in times)
    cpu = statistics.median(c for _, c in times)
    return f"{name} {wall:.3f} s ({seconds / wall:.2f}x real time, CPU {cpu:.3f} s)"


def ratio_line(name, tops, bottoms):
    walls = [t[0] / b[0] for t, b in zip(tops, bottoms)]
    cpus = [t[1] / b[1] for t, b in zip(tops, bottoms)]
    return (f"{name} {statistics.median(walls):.3f}x wall (pairs {min(walls):.3f} to "
            f"{max(walls):.3f}), {statistics.median(cpus):.3f}x CPU")


def alone_command(ffmpeg, arguments, frames, sound, out):
    """The tool's ffmpeg command, the frames and sound read from files."""
    argv = [ffmpeg]
    for a in arguments:
        if a == "pipe:0":
            a = "file:" + frames
        elif a.startswith("file:") and a.endswith(".wav"):
            a = "file:" + sound
        elif a == "file:/dev/fd/3":
            a = "file:" + out
        argv.append(a)
    return argv


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--core", type=int, default=next(iter(os.sched_getaffinity(0))))
    parser.add_argument("--format", action="append", choices=["mp4", "webm", "mkv"])
    args = parser.parse_args()

    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        print("vs_ffmpeg: ffmpeg is not installed; skipped")
        return 0
    tool = os.path.join(args.build, "bin", "cracktro-video")
    if not os.access(tool, os.X_OK):
        sys.exit(f"vs_ffmpeg: {tool} is not built")
    pin = ["taskset", "-c", str(args.core)]
    perf = shutil.which("perf")

    with tempfile.TemporaryDirectory() as work:
        catcher_dir = os.path.join(work, "bin")
        os.mkdir(catcher_dir)
        catcher = os.path.join(catcher_dir, "ffmpeg")
        with open(catcher, "w") as f:
            f.write(CATCHER)
        os.chmod(catcher, 0o755)
        print(f"{args.seconds:g} s at 720 x 576 on core {args.core}, {args.runs} pairs, medians")
        for extension in args.format or ["mp4", "mkv"]:
            catch = os.path.join(work, "catch-" + extension)
            os.mkdir(catch)
            env = dict(os.environ, CATCH=catch, PATH=catcher_dir + ":" + os.environ["PATH"])
            video = os.path.join(work, "tool." + extension)
            tool_argv = pin + [tool, "--seconds", f"{args.seconds:g}", video]
            seconds_of(tool_argv, env)
            with open(os.path.join(catch, "arguments")) as f:
                arguments = f.read().splitlines()
            alone_out = os.path.join(work, "alone." + extension)
            alone_argv = pin + alone_command(ffmpeg, arguments, os.path.join(catch, "frames"),
                                             os.path.join(catch, "sound.wav"), alone_out)
            frames = os.path.join(catch, "frames")
            # The floor: the same command, its frames through a pipe again,
            # filled by cat.
            piped_argv = pin + ["sh", "-c", 'cat "$0" | "$@"', frames] + [
                "pipe:0" if a == "file:" + frames else a for a in alone_argv[3:]]
            # Once each before the pairs: files in the page cache, programs loaded.
            seconds_of(tool_argv)
            seconds_of(piped_argv)
            seconds_of(alone_argv)
            # Matroska gives every file a random segment id: there only the
            # frames given are compared (by the tests), not the files.
            same = open(video, "rb").read() == open(alone_out, "rb").read()
            same_text = "yes" if same else "no"
            if extension == "mkv":
                same_text = "not comparable (a random segment id in each file)"
            tool_times, alone_times, piped_times, own = [], [], [], []
            for _ in range(args.runs):
                tool_times.append(seconds_of(tool_argv))
                alone_times.append(seconds_of(alone_argv))
                piped_times.append(seconds_of(piped_argv))
                if perf is not None:
                    own.append(own_seconds(perf, tool_argv, work))
            print(f".{extension}: " + median_line("the tool", tool_times, args.seconds) + ", " +
                  median_line("ffmpeg alone", alone_times, args.seconds) + ", " +
                  median_line("ffmpeg fed by cat", piped_times, args.seconds))
            print(f"  " + ratio_line("the tool / ffmpeg alone:", tool_times, alone_times))
            print(f"  " + ratio_line("the floor, fed by cat / alone:", piped_times, alone_times))
            if own:
                print(f"  the tool's own CPU time: {statistics.median(own):.3f} s (median; "
                      f"{min(own):.3f} to {max(own):.3f})")
            print(f"  the same bytes: {same_text}")
            shutil.rmtree(catch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
