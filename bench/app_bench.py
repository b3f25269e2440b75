#!/usr/bin/env python3
"""Whole-app timings of the real Tovaly on the private test desktop.

  start-up     launch to the main window shown, each run with a fresh home
  idle memory  resident memory once the window has been shown and the app has idled
  dictation    release-to-paste latency of hold-to-talk dictations of 5, 10 and 30 s
               of speech (the goal: at most 250 ms for 10 s), with pink noise (a real
               microphone's hiss) at none, -60, -45 and -35 dBFS under the whole of
               each dictation; the median per length and level, the first dictation
               after start apart from the rest
  memory       resident memory at start, during the dictations (the most sampled, and
               the peak) and a while after the last one (--after, a minute by default)
  load         --load N[,M...]: each measurement again beside N processes of steady CPU
               work at normal priority (stress-ng --cpu N; 0 for none)
  mixed        --mixed K: K dictations of 5 to 30 s in a fixed shuffled order, under the
               first --noise level, at each --load: how many were not recorded, not
               pasted or lost (in neither the target nor the history), and the median
               and 95th percentile release-to-paste of the pasted ones

Run through bench/app-bench.sh, which builds and starts the private desktop.
"""

import argparse
import contextlib
import math
import random
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import tovaly_desktop as desktop  # noqa: E402

PARAGRAPH = (
    "Please send the quarterly report to the finance team before noon tomorrow. "
    "The weather will be sunny in the morning with showers later in the afternoon. "
    "Remind me to call my sister when I get home from work. "
    "We need three more chairs and a table for the meeting on Thursday. "
    "The new office opens next month and everyone will have a desk by the window. "
    "Could you book a room for ten people and order lunch for the whole group. "
    "I will be travelling on Monday so please keep the notes short and clear. "
    "Thank you all for the hard work this year and enjoy the holidays."
)


def percentile(values, share):
    """The nearest-rank percentile: the smallest value that `share` of them do not exceed."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def summary(values, unit, scale=1.0):
    values = [value * scale for value in values]
    return (f"median {statistics.median(values):.0f} {unit} "
            f"(min {min(values):.0f}, max {max(values):.0f}, n={len(values)})")


def measure_startup(app_path, runs, settle):
    startups, memory = [], []
    for _ in range(runs):
        root = Path(tempfile.mkdtemp(prefix="tovaly-bench-"))
        app = desktop.TovalyApp(app_path, root)
        try:
            startups.append(app.start())
            time.sleep(settle)  # idle: no dictation, nothing on screen changing
            memory.append(app.resident_kib())
        finally:
            app.stop()
            shutil.rmtree(root, ignore_errors=True)
    print(f"start-up to window shown: {summary(startups, 'ms', 1000)}")
    print(f"idle resident memory:     {summary(memory, 'MiB', 1 / 1024)}")


class MemorySampler:
    """The most resident memory seen while it runs, read every 20 ms."""

    def __init__(self, app):
        self.app, self.most, self.done = app, 0, threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self.done.wait(0.02):
            try:
                self.most = max(self.most, self.app.resident_kib())
            except (OSError, desktop.DesktopError):
                return

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()


class Hiss:
    """Pink noise at `level` dBFS (root mean square) played into the sink beside the
    speech, without a break, for as long as the object is open; nothing for None."""

    def __init__(self, sink, level):
        self._processes = []
        if level is None:
            return
        # sox's pink noise at full amplitude lies at about -16 dBFS; the gain is
        # measured on a sample of it rather than assumed.
        probe = subprocess.run(["sox", "-n", "-r", str(sink.rate), "-c", "1", "-n", "synth", "10",
                                "pinknoise", "stat"], capture_output=True, text=True, timeout=60)
        rms = next(float(line.split(":")[1]) for line in probe.stderr.splitlines()
                   if line.startswith("RMS     amplitude"))
        gain = 10 ** (level / 20) / rms
        generator = subprocess.Popen(
            ["sox", "-n", "-t", "raw", "-r", str(sink.rate), "-c", str(sink.channels), "-b", "16", "-e", "signed",
             "-", "synth", "36000", "pinknoise", "vol", f"{gain:.6f}"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        player = subprocess.Popen(
            ["pacat", "--playback", f"--device={sink.name}", "--raw", "--format=s16le", f"--rate={sink.rate}",
             f"--channels={sink.channels}", "--latency-msec=20"],
            stdin=generator.stdout, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        generator.stdout.close()
        self._processes = [player, generator]

    def close(self):
        for process in self._processes:
            process.terminate()
            process.wait(timeout=10)


class Load:
    """`count` processes of steady CPU work at normal priority beside the app, for as
    long as the object is open, as a parallel build would be; nothing for 0."""

    def __init__(self, count):
        self._process = None
        if count > 0:
            # In the app's session, as a build started beside it would be: the
            # scheduler weighs each busy process against each of the app's threads.
            self._process = subprocess.Popen(["stress-ng", "--cpu", str(count), "--cpu-method", "matrixprod",
                                              "--timeout", "0", "--quiet"],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)  # its workers are running
            if self._process.poll() is not None:
                raise desktop.DesktopError("stress-ng could not start")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._process is not None:
            self._process.terminate()  # stress-ng stops its workers
            self._process.wait(timeout=30)


def load_name(count):
    return "quiet" if count == 0 else f"{count} busy processes"


def uptime_load():
    return Path("/proc/loadavg").read_text().split()[0]


def level_name(level):
    return "no noise" if level is None else f"{level:g} dBFS"


def mib(kib):
    return f"{kib / 1024:.0f} MiB"


@contextlib.contextmanager
def desktop_session(app_path, target_path, settle, texts):
    """The app on the private desktop, its private sink as microphone and a target window
    in front, with `texts` (length in seconds -> text) being spoken meanwhile; answers
    (sink, app, target, speeches by length) and takes all of it down afterwards."""
    root = Path(tempfile.mkdtemp(prefix="tovaly-bench-"))
    sink = desktop.PrivateSink(f"tovaly_bench_{os.getpid()}")
    app = desktop.TovalyApp(app_path, root, sink.source)
    target = None
    try:
        speeches = {length: desktop.Speech(text, root, f"speech-{length}", sink.rate, sink.channels, length=length)
                    for length, text in texts.items()}
        app.start()
        target = desktop.TargetWindow(target_path, root, app.env)
        target.take_focus()
        time.sleep(settle)  # a user's first dictation comes a moment after the window shows
        yield sink, app, target, speeches
    finally:
        if target is not None:
            target.stop()
        app.stop()
        sink.close()
        shutil.rmtree(root, ignore_errors=True)


def speech_text(length):
    """The paragraph, said again and again for as long as a dictation of `length` seconds lasts."""
    return " ".join([PARAGRAPH] * max(1, math.ceil(length / 40)))


def measure_dictations(app_path, target_path, lengths, repeats, settle, after, levels, loads):
    texts = {length: speech_text(length) for length in lengths}
    with desktop_session(app_path, target_path, settle, texts) as (sink, app, target, speeches):
        print(f"resident memory at start: {mib(app.resident_kib())}")
        first, during = None, {}
        for count in loads:
            with Load(count):
                for level in levels:
                    hiss = Hiss(sink, level)
                    try:
                        for length in lengths:
                            wav = speeches[length].path()
                            latencies, starts = [], []
                            for _ in range(repeats):
                                with MemorySampler(app) as sampler:
                                    dictation = desktop.dictate(app, target, sink, wav)
                                during[length] = max(during.get(length, 0), sampler.most)
                                if first is None:
                                    first = (length, level, dictation)
                                else:
                                    latencies.append(dictation.release_to_paste)
                                starts.append(dictation.press_to_recording)
                                desktop.wait_for("the recording folder to be deleted",
                                                 lambda: None if dictation.folder.exists() else True, timeout=30)
                            where = f"{length:>2} s dictation, {level_name(level)}, {load_name(count)}"
                            if latencies:
                                print(f"release-to-paste, {where}: {summary(latencies, 'ms', 1000)}"
                                      f" (load average {uptime_load()})")
                            print(f"press-to-recording, {where}: {summary(starts, 'ms', 1000)}")
                            print(f"resident memory during {length:>2} s dictations so far: "
                                  f"most {mib(during[length])}", flush=True)
                    finally:
                        hiss.close()
        for length in lengths:
            print(f"resident memory during {length:>2} s dictations: most {mib(during[length])}")
        print(f"release-to-paste, first dictation ({first[0]} s, {level_name(first[1])}): "
              f"{first[2].release_to_paste * 1000:.0f} ms")
        print(f"resident memory after {len(lengths) * repeats * len(levels) * len(loads)} dictations: "
              f"{mib(app.resident_kib())}")
        time.sleep(after)
        print(f"resident memory {after:.0f} s after the last dictation: {mib(app.resident_kib())}")
        print(f"peak resident memory of the run: {mib(app.resident_kib('VmHWM'))}")
        print(f"virtual size: {mib(app.resident_kib('VmSize'))}, at most {mib(app.resident_kib('VmPeak'))}")


def measure_mixed(app_path, target_path, count, settle, level, loads):
    """`count` dictations of 5 to 30 s at each load: which were missed, and how fast the rest."""
    lengths = [5, 10, 15, 20, 25, 30]
    order = [lengths[i % len(lengths)] for i in range(count)]
    random.Random(28).shuffle(order)
    texts = {length: PARAGRAPH for length in lengths}
    with desktop_session(app_path, target_path, settle, texts) as (sink, app, target, speeches):
        hiss = Hiss(sink, level)
        try:
            desktop.dictate(app, target, sink, speeches[5].path())  # the first, apart from the rest
            for busy in loads:
                with Load(busy):
                    latencies, missed = [], {"not recorded": 0, "not pasted": 0, "lost": 0}
                    for length in order:
                        saved = len(app.history() or [])
                        try:
                            dictation = desktop.dictate(app, target, sink, speeches[length].path(), timeout=60)
                            latencies.append(dictation.release_to_paste)
                            print(f"  {length} s dictation, {load_name(busy)}: release-to-paste "
                                  f"{dictation.release_to_paste * 1000:.0f} ms (load average {uptime_load()})",
                                  flush=True)
                        except desktop.DesktopError as error:
                            print(f"  {length} s dictation: {error}", flush=True)
                            missed["not recorded" if "recording to start" in str(error) else "not pasted"] += 1
                            desktop.release_hotkey()
                            desktop.wait_for("Tovaly to be idle", lambda: None if app.indicator_shown() else True,
                                             timeout=120)
                            if len(app.history() or []) <= saved:
                                missed["lost"] += 1
                            target.take_focus()
                    where = f"{count} dictations of 5-30 s, {level_name(level)}, {load_name(busy)}"
                    print(f"{where}: " + ", ".join(f"{n} {what}" for what, n in missed.items())
                          + f"; release-to-paste median {statistics.median(latencies) * 1000:.0f} ms, "
                          f"95th percentile {percentile(latencies, 0.95) * 1000:.0f} ms, "
                          f"max {max(latencies) * 1000:.0f} ms (load average {uptime_load()})", flush=True)
        finally:
            hiss.close()
        print(f"peak resident memory of the run: {mib(app.resident_kib('VmHWM'))}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--startup-runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds of idling before memory is read")
    parser.add_argument("--lengths", default="5,10,30", help="dictation lengths in seconds")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--noise", default="none,-60,-45,-35",
                        help="levels of pink noise under the dictations, in dBFS, or none")
    parser.add_argument("--after", type=float, default=60.0,
                        help="seconds after the last dictation before memory is read again")
    parser.add_argument("--load", default="0",
                        help="numbers of busy processes beside the app (stress-ng --cpu N), 0 for none")
    parser.add_argument("--mixed", type=int, default=0,
                        help="instead of --lengths: this many dictations of 5 to 30 s at each load")
    options = parser.parse_args()
    reason = desktop.missing_requirement()
    if reason:
        print(f"cannot run: {reason}", file=sys.stderr)
        return 1
    if options.startup_runs > 0:
        measure_startup(options.app, options.startup_runs, options.settle)
    levels = [None if level == "none" else float(level) for level in options.noise.split(",")]
    loads = [int(n) for n in options.load.split(",")]
    if any(loads) and shutil.which("stress-ng") is None:
        print("cannot run: stress-ng is not installed", file=sys.stderr)
        return 1
    if options.mixed > 0:
        measure_mixed(options.app, options.target, options.mixed, options.settle, levels[0], loads)
        return 0
    measure_dictations(options.app, options.target, [int(n) for n in options.lengths.split(",")], options.repeats,
                       options.settle, options.after, levels, loads)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except desktop.DesktopError as error:
        print(f"failed: {error}", file=sys.stderr)
        sys.exit(1)
