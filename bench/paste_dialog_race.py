#!/usr/bin/env python3
"""Measures whether a dialog that opens just as a dictation is pasted ever
gets the text, and whether Tovaly ever says "pasted" when the text did not
land where the user was typing. Run it on the private desktop:

  scripts/with-desktop python3 bench/paste_dialog_race.py \\
      --app build/src/tovaly --runs 40 --earliest 150 --latest 260

A GTK window of the test's own (tests/platform/x11/gtk_dialog_target.py) holds
the focus; each run holds Ctrl+Alt+Space, plays a short sentence into Tovaly's
microphone, releases, and has the GTK program open a modal dialog with a text
entry a set time after the release (spread evenly from --earliest to --latest
milliseconds). Each run then notes where the text landed (the window, the
dialog, nowhere) and what Tovaly's status said. A run fails when the text
reached the dialog, or when the status claims a paste whose text is not in
the window. Exit status 0 when no run failed, 1 otherwise.
"""

import argparse
import json
import os
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
import tovaly_desktop as desktop  # noqa: E402

GTK_TARGET = HERE.parent / "tests" / "platform" / "x11" / "gtk_dialog_target.py"
SENTENCE = "Send the report before noon."
PASTED = "Saved and paste requested at your cursor."


class GtkTarget:
    """The GTK window with its dialog, driven through its standard input."""

    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", str(GTK_TARGET)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.lines = []
        self._partial = ""

    def read(self):
        try:
            chunk = self.process.stdout.read()
        except (BlockingIOError, TypeError):
            chunk = None
        if chunk:
            self._partial += chunk
            *complete, self._partial = self._partial.split("\n")
            self.lines += complete
        return self.lines

    def last(self, word, since=0):
        value = None
        for line in self.read()[since:]:
            if line.startswith(word + " "):
                value = line[len(word) + 1:]
        return value

    def field(self, word, since=0):
        value = self.last(word, since)
        return json.loads(value) if value is not None else None

    def tell(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def statuses(app, since):
    """Tovaly's status lines written after the byte offset `since` of its log."""
    try:
        text = app.log.read_bytes()[since:].decode(errors="replace")
    except OSError:
        return []
    return [line.split("Status: ", 1)[1] for line in text.splitlines() if "Status: " in line]


def one_run(app, target, sink, wav, delay_ms, window):
    desktop.wait_for("Tovaly to be idle", lambda: None if app.indicator_shown() else True, timeout=60)
    if desktop.active_window() != window:
        desktop.run("xdotool", "windowactivate", "--sync", str(window), timeout=10)
    before = app.recording_folders()
    log_offset = app.log.stat().st_size
    mark = len(target.read())
    desktop.run("xdotool", "keydown", desktop.HOTKEY)
    releaser = None
    try:
        def recording():
            for folder in app.recording_folders() - before:
                if desktop.caf_audio_bytes(folder / "recording.caf"):
                    return True
            return None
        desktop.wait_for("the recording to start", recording, timeout=20, interval=0.005)
        releaser = desktop.HotkeyReleaser()
        sink.play(wav)
    finally:
        released = releaser.release() if releaser else (desktop.release_hotkey() or time.monotonic())
    time.sleep(max(0.0, released + delay_ms / 1000.0 - time.monotonic()))
    target.tell("dialog")
    opened = time.monotonic()

    def final_status():
        for status in statuses(app, log_offset):
            if status.startswith(("Saved", "Copied", "Paste")):
                return status
        return None
    status = desktop.wait_for("the dictation's status", final_status, timeout=60)
    desktop.wait_for("the dialog", lambda: target.last("dialog", mark), timeout=20)
    time.sleep(0.3)  # anything still on its way lands
    view = target.field("view", mark) or ""
    entry = target.field("entry", mark) or ""
    target.tell("close")
    desktop.wait_for("the dialog to close", lambda: True if target.last("dialog", mark) == "closed" else None,
                     timeout=20)
    target.tell("clear")
    desktop.wait_for("the view to be cleared",
                     lambda: True if target.field("view", mark) in (None, "") else None, timeout=20)
    return {"delay_ms": delay_ms, "dialog_asked_after_ms": round((opened - released) * 1000),
            "view": view, "entry": entry, "status": status}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--earliest", type=int, default=150)
    parser.add_argument("--latest", type=int, default=260)
    options = parser.parse_args()
    reason = desktop.missing_requirement()
    if reason:
        print(f"cannot run: {reason}")
        return 2

    import tempfile
    root = Path(tempfile.mkdtemp(prefix="tovaly-paste-race-"))
    sink = desktop.PrivateSink(f"tovaly_race_{os.getpid()}")
    speech = desktop.Speech(SENTENCE, root, "sentence", sink.rate, sink.channels)
    app = desktop.TovalyApp(options.app, root, sink.source)
    app.env["QT_LOGGING_RULES"] = "tovaly.*=true"
    target = GtkTarget()
    results = []
    try:
        app.start()
        window = int(desktop.wait_for("the GTK window", lambda: target.last("window"), timeout=60))
        wav = speech.path()
        for run in range(options.runs):
            span = options.latest - options.earliest
            delay = options.earliest + (span * run // max(1, options.runs - 1))
            result = one_run(app, target, sink, wav, delay, window)
            results.append(result)
            print(json.dumps(result, ensure_ascii=False), flush=True)
    finally:
        target.stop()
        app.stop()
        sink.close()

    in_dialog = [r for r in results if r["entry"]]
    false_claims = [r for r in results if r["status"] == PASTED and not r["view"]]
    pasted = [r for r in results if r["status"] == PASTED]
    lost = [r for r in results if not r["view"] and not r["entry"]]
    print(f"runs {len(results)}: status 'pasted' {len(pasted)}, text in the window {sum(1 for r in results if r['view'])}, "
          f"in the dialog {len(in_dialog)}, in neither {len(lost)}, 'pasted' claimed without the text in the window "
          f"{len(false_claims)}")
    print(f"log and recordings: {root}")
    return 1 if in_dialog or false_claims else 0


if __name__ == "__main__":
    sys.exit(main())
