#!/usr/bin/env python3
"""cracktro-video's time against its ffmpeg alone: for each format, the tool
with the ffmpeg it runs, against the same ffmpeg command reading the same
frames and the same sound from files, on one core, interleaved pairs, medians,
as ratios. What the ratio says above 1 is the tool's own share: the intro's
frames, their conversion and the pipe.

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
    """Wall time of one run of argv; the tool and its ffmpeg share the core."""
    start = time.perf_counter()
    process = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    took = time.perf_counter() - start
    if process.returncode != 0:
        sys.exit(f"{argv[0]} failed: {process.stderr.decode(errors='replace').strip()}")
    return took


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
            # Once each before the pairs: files in the page cache, programs loaded.
            seconds_of(tool_argv)
            seconds_of(alone_argv)
            # Matroska gives every file a random segment id: there only the
            # frames given are compared (by the tests), not the files.
            same = open(video, "rb").read() == open(alone_out, "rb").read()
            same_text = "yes" if same else "no"
            if extension == "mkv":
                same_text = "not comparable (a random segment id in each file)"
            tool_times, alone_times, ratios = [], [], []
            for _ in range(args.runs):
                t = seconds_of(tool_argv)
                a = seconds_of(alone_argv)
                tool_times.append(t)
                alone_times.append(a)
                ratios.append(t / a)
            t, a = statistics.median(tool_times), statistics.median(alone_times)
            print(f".{extension}: the tool {t:.3f} s ({args.seconds / t:.2f}x real time), "
                  f"ffmpeg alone {a:.3f} s ({args.seconds / a:.2f}x): "
                  f"{statistics.median(ratios):.3f}x (pairs {min(ratios):.3f} to "
                  f"{max(ratios):.3f}); the same bytes: {same_text}")
            shutil.rmtree(catch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
