#!/usr/bin/env python3
"""One real hold-to-talk dictation, end to end, on the private test desktop.

Tovaly starts with a fresh home; the test's own text window takes the focus;
Ctrl+Alt+Space goes down, and once Tovaly records, synthesised speech plays
into its microphone; the keys come up. Then the text must be in the target
window, on the clipboard and first in library.json's history, and the
dictation's recording folder must be gone. Prints the press-to-recording and
release-to-paste latencies.

  dictation_test.py --app build/src/tovaly --target build/tests/e2e/tovaly_e2e_target
Exit status 0 passed, 1 failed, 77 skipped (no private desktop or a tool missing).
"""

import argparse
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import tovaly_desktop as desktop  # noqa: E402

SENTENCE = "Please send the quarterly report to the finance team before noon tomorrow."
CONTENT_WORDS = ["send", "quarterly", "report", "finance", "team", "before", "noon", "tomorrow"]
SKIPPED = 77


def words(text):
    return re.findall(r"[a-z0-9']+", text.lower())


def check(failures, ok, message):
    if not ok:
        failures.append(message)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the session's folder for a look")
    options = parser.parse_args()

    reason = desktop.missing_requirement()
    if reason:
        print(f"skipped: {reason}")
        return SKIPPED

    root = Path(tempfile.mkdtemp(prefix="tovaly-e2e-"))
    sink = desktop.PrivateSink(f"tovaly_e2e_{os.getpid()}")
    app = desktop.TovalyApp(options.app, root, sink.source)
    target = None
    try:
        speech = desktop.Speech(SENTENCE, root, "sentence", sink.rate, sink.channels)
        startup = app.start()
        target = desktop.TargetWindow(options.target, root, app.env)
        target.take_focus()
        wav = speech.path()
        print(f"Tovaly's window shown {startup * 1000:.0f} ms after launch; speech {speech.seconds():.1f} s")

        dictation = desktop.dictate(app, target, sink, wav)
        text = dictation.text
        print(f"press-to-recording: {dictation.press_to_recording * 1000:.0f} ms")
        print(f"release-to-paste: {dictation.release_to_paste * 1000:.0f} ms")
        print(f"dictated: {SENTENCE!r}")
        print(f"pasted:   {text!r}")

        failures = []
        heard = set(words(text))
        found = [word for word in CONTENT_WORDS if word in heard]
        check(failures, len(found) * 4 >= len(CONTENT_WORDS) * 3,
              f"only {len(found)} of {len(CONTENT_WORDS)} content words recognised: {found}")
        try:
            desktop.wait_for("the text on the clipboard",
                             lambda: True if desktop.clipboard_text() == text else None, timeout=10)
        except desktop.DesktopError as error:
            failures.append(f"{error}; the clipboard holds {desktop.clipboard_text()!r}")
        try:
            desktop.wait_for("the text first in library.json's history",
                             lambda: True if (app.history() or [{}])[0].get("text") == text else None,
                             timeout=10)
        except desktop.DesktopError as error:
            failures.append(f"{error}; the history is {app.history()!r}")
        try:
            desktop.wait_for("the recording folder to be deleted",
                             lambda: None if dictation.folder.exists() else True, timeout=10)
        except desktop.DesktopError as error:
            failures.append(f"{error}: {sorted(p.name for p in dictation.folder.iterdir())}")
        app.check_running()
    except desktop.DesktopError as error:
        failures = [str(error)]
    finally:
        if target is not None:
            target.stop()
        app.stop()
        sink.close()

    for failure in failures:
        print(f"FAILED: {failure}")
    if failures:
        print(f"Tovaly's output:\n{app.log_text()}")
    if options.keep or failures:
        print(f"session folder kept: {root}")
    else:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
