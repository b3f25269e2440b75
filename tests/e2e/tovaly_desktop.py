"""Drives the real Tovaly on the private test desktop (scripts/with-desktop).

Tovaly runs with a fresh home and data folders and the first-launch walkthrough
marked done; its microphone is the monitor of a null sink of our own, so that
no other test's sound reaches it; a small text window of the test's own holds
the focus; speech synthesised with festival is played into the sink while the
hot key is held with xdotool. Shared by the end-to-end test and the whole-app
benchmarks. Python 3 standard library only.
"""

import argparse
import ctypes
import json
import os
import re
import select
import shutil
import struct
import subprocess
import tempfile
import time
import wave
from pathlib import Path

HOTKEY = "ctrl+alt+space"
VOICE = "(voice_cmu_us_slt_arctic_hts)"
TOOLS = ("xdotool", "xclip", "pactl", "pacat", "parec", "paplay", "text2wave", "sox", "soxi")
# An end-to-end test's exit status when this machine cannot run it.
SKIPPED = 77
# What the end-to-end dictations say, and the words of it that must come back.
SENTENCE = "Please send the quarterly report to the finance team before noon tomorrow."
CONTENT_WORDS = ["send", "quarterly", "report", "finance", "team", "before", "noon", "tomorrow"]


class DesktopError(Exception):
    """A step of the desktop session failed or timed out."""


def content_words_found(text):
    """The content words of SENTENCE that `text` holds."""
    said = set(re.findall(r"[a-z0-9']+", text.lower()))
    return [word for word in CONTENT_WORDS if word in said]


def finish(failures, root, keep=False):
    """Prints the failures and answers the exit status; the session folder stays
    when anything failed or when asked, for a look."""
    for failure in failures:
        print(f"FAILED: {failure}")
    if keep or failures:
        print(f"session folder kept: {root}")
    else:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


def run_session(name, steps):
    """The whole of an end-to-end test: reads --app, --target and --keep, skips
    on a machine that cannot run it, and runs `steps(options, root, sink,
    failures)` with a session folder and a private sink of the test's own.
    Answers the exit status."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the session's folder for a look")
    options = parser.parse_args()

    reason = missing_requirement()
    if reason:
        print(f"skipped: {reason}")
        return SKIPPED

    root = Path(tempfile.mkdtemp(prefix=f"tovaly-{name}-"))
    failures = []
    try:
        sink = PrivateSink(f"tovaly_{name.replace('-', '_')}_{os.getpid()}")
        try:
            steps(options, root, sink, failures)
        finally:
            sink.close()
    except DesktopError as error:
        failures.append(str(error))
    grabbed = grabs_left()
    if grabbed:
        failures.append(f"the session left the {' and the '.join(grabbed)} grabbed by another client")
    return finish(failures, root, options.keep)


def missing_requirement():
    """Why this machine cannot run a real dictation, or None when it can."""
    if not os.environ.get("TOVALY_TEST_X11") or not os.environ.get("DISPLAY"):
        return "no private X display (run under scripts/with-desktop)"
    if not os.environ.get("TOVALY_TEST_PULSE"):
        return "no PulseAudio server"
    for tool in TOOLS:
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    return None


def run(*args, timeout=30.0, env=None):
    """Runs a command to its end and answers its standard output."""
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired as error:
        raise DesktopError(f"{args[0]} did not finish within {timeout:g} s") from error
    if done.returncode != 0:
        raise DesktopError(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def release_hotkey():
    """Lets go of the hot key's keys, the last one pressed first. Were Ctrl let go
    of first while Space still repeats and no Tovaly holds the hot key (killed,
    say), the window manager would take a repeat as Alt+Space and open its
    window menu, which keeps the keyboard and the pointer from whatever runs next
    on the display."""
    run("xdotool", "keyup", *reversed(HOTKEY.split("+")))


def grabs_left():
    """What of the keyboard and the pointer some client holds grabbed (a window
    manager menu left open holds both); empty when neither."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_ulong]
    x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise DesktopError("cannot open the X display")
    root = x11.XDefaultRootWindow(display)
    grab_success, grab_mode_async, current_time = 0, 1, 0
    grabbed = []
    if x11.XGrabKeyboard(display, root, False, grab_mode_async, grab_mode_async, current_time) != grab_success:
        grabbed.append("keyboard")
    if x11.XGrabPointer(display, root, False, 0, grab_mode_async, grab_mode_async, 0, 0,
                        current_time) != grab_success:
        grabbed.append("pointer")
    x11.XCloseDisplay(display)  # and with it, any grab of ours
    return grabbed


def wait_for(what, probe, timeout, interval=0.01):
    """Polls `probe` until it answers something other than None; answers that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value is not None:
            return value
        if time.monotonic() >= deadline:
            raise DesktopError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def visible_windows(pid):
    """The viewable X windows that carry the process identifier `pid`."""
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                          capture_output=True, text=True, timeout=10)
    return [int(line) for line in done.stdout.split()] if done.returncode == 0 else []


def active_window():
    done = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True, timeout=10)
    return int(done.stdout) if done.returncode == 0 and done.stdout.strip() else None


def clipboard_text():
    done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=10)
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


def caf_audio_bytes(path):
    """Bytes of audio in a Core Audio Format file so far, or None before its data chunk is written."""
    try:
        with open(path, "rb") as file:
            size = os.fstat(file.fileno()).st_size
            if file.read(8)[:4] != b"caff":
                return None
            offset = 8
            while offset + 12 <= size:
                file.seek(offset)
                kind, length = struct.unpack(">4sq", file.read(12))
                if kind == b"data":
                    return max(0, size - (offset + 12 + 4))  # the data chunk opens with an edit count
                if length < 0:
                    return None
                offset += 12 + length
    except OSError:
        return None
    return None


class PrivateSink:
    """A PulseAudio null sink of the test's own; its monitor is Tovaly's microphone.

    A null sink with nothing playing renders in blocks of up to two seconds, so
    its monitor would hand a new recording its first audio only that late; and
    the first recording from a monitor waits about a second for it to settle. A
    stream of silence at a short latency keeps the sink rendering in small
    blocks, and one short recording settles the monitor, so that it delivers
    sound as it comes, as a real microphone does.
    """

    def __init__(self, name):
        self.name = name
        self.module = run("pactl", "load-module", "module-null-sink", f"sink_name={name}",
                          "rate=16000", "channels=1").strip()
        self.rate, self.channels = 16000, 1
        for line in run("pactl", "list", "short", "sinks").splitlines():
            fields = line.split("\t")
            if len(fields) >= 4 and fields[1] == name:
                spec = fields[3].split()  # e.g. "s16le 1ch 16000Hz"
                self.channels = int(spec[1].rstrip("ch"))
                self.rate = int(spec[2].rstrip("Hz"))
        self._silence = subprocess.Popen(
            ["pacat", "--playback", f"--device={name}", "--raw", "--format=s16le", f"--rate={self.rate}",
             f"--channels={self.channels}", "--latency-msec=20", "/dev/zero"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self._settle()
        except BaseException:
            self.close()
            raise

    def _settle(self):
        recorder = subprocess.Popen(["parec", f"--device={self.source}", "--raw", "--latency-msec=100"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            ready, _, _ = select.select([recorder.stdout], [], [], 10)
            if not ready:
                raise DesktopError(f"no sound from {self.source}")
        finally:
            recorder.terminate()
            recorder.wait(timeout=10)

    @property
    def source(self):
        return self.name + ".monitor"

    def play(self, wav):
        """Plays a sound file into the sink and returns once it has drained."""
        with wave.open(str(wav)) as sound:
            seconds = sound.getnframes() / sound.getframerate()
        # Playing takes the sound's own length, and a busy machine's while more.
        run("paplay", f"--device={self.name}", str(wav), timeout=seconds + 120)

    def close(self):
        self._silence.terminate()
        self._silence.wait(timeout=10)
        subprocess.run(["pactl", "unload-module", self.module], capture_output=True, timeout=10)


class Speech:
    """A text spoken with festival's US English voice, resampled for the sink.

    Synthesis runs in the background from construction; `path()` waits for it.
    Silence before and after the voice covers the capture's latency, so that the
    last word is in the recording before the keys come up.
    """

    def __init__(self, text, folder, name, rate, channels, lead=0.3, tail=0.8, length=None):
        self._voice = Path(folder) / f"{name}-voice.wav"
        self._wav = Path(folder) / f"{name}.wav"
        self._convert = ["sox", str(self._voice), "-r", str(rate), "-c", str(channels), "-b", "16",
                         str(self._wav)]
        if length is not None:  # cut or pad the voice to exactly `length` seconds with its silences
            self._convert += ["trim", "0", f"{length - lead - tail:.3f}", "pad", f"{lead:g}", f"{tail:g}",
                              "pad", "0", f"{length:.3f}", "trim", "0", f"{length:.3f}"]
        else:
            self._convert += ["pad", f"{lead:g}", f"{tail:g}"]
        self._synthesis = subprocess.Popen(["text2wave", "-eval", VOICE, "-o", str(self._voice)],
                                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
        self._synthesis.stdin.write(text.encode())
        self._synthesis.stdin.close()
        self._ready = False

    def path(self):
        if not self._ready:
            if self._synthesis.wait(timeout=180) != 0:
                raise DesktopError("text2wave failed: " + self._synthesis.stderr.read().decode(errors="replace"))
            run(*self._convert, timeout=60)
            self._ready = True
        return self._wav

    def seconds(self):
        return float(run("soxi", "-D", str(self.path())).strip())


class TovalyApp:
    """The real application with a home of its own, first launch already done."""

    def __init__(self, executable, root, microphone=None):
        self.executable = str(executable)
        self.root = Path(root)
        self.data = self.root / "data"
        self.process = None
        config = self.root / "config"
        for folder in ("home", "data", "config", "cache"):
            (self.root / folder).mkdir(parents=True, exist_ok=True)
        settings = config / "Tovaly" / "Tovaly.conf"
        settings.parent.mkdir(parents=True, exist_ok=True)
        settings.write_text("[General]\nTovaly.didCompleteSetup=true\n")
        self.env = dict(os.environ, HOME=str(self.root / "home"), XDG_DATA_HOME=str(self.data),
                        XDG_CONFIG_HOME=str(config), XDG_CACHE_HOME=str(self.root / "cache"),
                        QT_QPA_PLATFORM="xcb")
        if microphone:
            self.env["PULSE_SOURCE"] = microphone
        self.log = self.root / "tovaly.log"

    @property
    def library(self):
        return self.data / "Tovaly" / "library.json"

    @property
    def recovery(self):
        return self.data / "Tovaly" / "Recovery"

    def start(self):
        """Starts the app; answers the seconds from launch until its window is shown."""
        with open(self.log, "ab") as log:
            started = time.monotonic()
            try:
                self.process = subprocess.Popen([self.executable], env=self.env, stdout=log, stderr=log)
            except OSError as error:
                raise DesktopError(f"Tovaly could not be started: {error}") from error

        def shown():
            self.check_running()
            return True if visible_windows(self.process.pid) else None

        wait_for("Tovaly's main window", shown, timeout=60)
        return time.monotonic() - started

    def check_running(self):
        if self.process is None or self.process.poll() is not None:
            code = None if self.process is None else self.process.returncode
            raise DesktopError(f"Tovaly is not running (exit status {code}); its output:\n{self.log_text()}")

    def log_text(self):
        try:
            return self.log.read_text(errors="replace")[-4000:]
        except OSError:
            return ""

    def resident_kib(self, field="VmRSS"):
        """The resident memory now (VmRSS), or its peak so far (VmHWM)."""
        for line in Path(f"/proc/{self.process.pid}/status").read_text().splitlines():
            if line.startswith(f"{field}:"):
                return int(line.split()[1])
        raise DesktopError(f"no {field} for Tovaly")

    def history(self):
        """The history in library.json, newest first, or None while it cannot be read."""
        try:
            return json.loads(self.library.read_text(encoding="utf-8"))["history"]
        except (OSError, ValueError, KeyError):
            return None

    def indicator_shown(self):
        """Whether the recording indicator is on screen: a dictation is starting, running or finishing."""
        done = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                               "--name", "^Tovaly Recording Indicator$"], capture_output=True, timeout=10)
        return done.returncode == 0

    def recording_folders(self):
        try:
            return {entry for entry in self.recovery.iterdir() if entry.is_dir()}
        except OSError:
            return set()

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class TargetWindow:
    """The test's own text window, which reports its text and focus in a state file."""

    def __init__(self, executable, root, env):
        self.state_file = Path(root) / "target-state.json"
        self.process = subprocess.Popen([str(executable), str(self.state_file)], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def state(self):
        try:
            return json.loads(self.state_file.read_text(encoding="utf-8"))
        except (OSError, ValueError):
            return None

    def take_focus(self):
        """Waits until the window is shown and its text field has the keyboard focus."""
        window = wait_for("the target window", lambda: (visible_windows(self.process.pid) or [None])[0],
                          timeout=30)
        if active_window() != window:
            run("xdotool", "windowactivate", "--sync", str(window), timeout=10)

        def focused():
            state = self.state()
            return True if state and state["focused"] and active_window() == window else None

        wait_for("the target window to hold the focus", focused, timeout=10)
        return window

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


class Dictation:
    """What one hold-to-talk dictation measured."""

    def __init__(self, folder, press_to_recording, release_to_paste, text):
        self.folder = folder
        self.press_to_recording = press_to_recording
        self.release_to_paste = release_to_paste
        self.text = text


class HotkeyReleaser:
    """Lets go of the hot key's keys through XTest from this process, on a connection
    opened beforehand, so that the moment of the release is known: a tool started
    for it would spend 30-40 ms starting before the keys come up."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise DesktopError("cannot open the X display to release the hot key")
        # The keys xdotool pressed for "ctrl+alt+space", let go of in reverse.
        self.keycodes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name))
                         for name in (b"space", b"Alt_L", b"Control_L")]

    def release(self):
        """Releases the keys; answers the moment they were sent to the server."""
        for keycode in self.keycodes:
            self.xtst.XTestFakeKeyEvent(self.display, keycode, 0, 0)
        self.x11.XFlush(self.display)
        released = time.monotonic()
        self.x11.XSync(self.display, 0)
        self.x11.XCloseDisplay(self.display)
        return released


def dictate(app, target, sink, speech_wav, timeout=120):
    """Holds the hot key, plays the speech into the sink once recording runs, releases,
    and waits for the text to arrive in the target window."""
    wait_for("Tovaly to be idle", lambda: None if app.indicator_shown() else True, timeout=timeout)
    before = app.recording_folders()
    previous = target.state() or {}
    releaser = None
    pressed = time.monotonic()
    run("xdotool", "keydown", HOTKEY)
    try:
        def recording():
            app.check_running()
            for folder in app.recording_folders() - before:
                audio = caf_audio_bytes(folder / "recording.caf")
                if audio:
                    return folder, time.monotonic()
            return None

        folder, recording_at = wait_for("the recording to start", recording, timeout=20, interval=0.005)
        releaser = HotkeyReleaser()
        sink.play(speech_wav)
    finally:
        if releaser is not None:
            released = releaser.release()
        else:
            release_hotkey()
            released = time.monotonic()

    def pasted():
        app.check_running()
        state = target.state()
        if state and state["changedAt"] > released and state["text"] != previous.get("text"):
            return state
        return None

    state = wait_for("the text in the target window", pasted, timeout=timeout)
    text = state["text"][len(previous.get("text", "")):] if state["text"].startswith(
        previous.get("text", "")) else state["text"]
    return Dictation(folder, recording_at - pressed, state["changedAt"] - released, text)
