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

import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import tovaly_desktop as desktop  # noqa: E402

def expect(failures, what, probe, detail, timeout=10):
    """Polls `probe` until it answers true; when it never does, notes the failure with `detail()`."""
    try:
        desktop.wait_for(what, lambda: True if probe() else None, timeout=timeout)
    except desktop.DesktopError as error:
        failures.append(f"{error}; {detail()}")


def folder_content(folder):
    try:
        return sorted(entry.name for entry in folder.iterdir())
    except OSError:
        return []


def dictate_and_check(options, root, sink, failures):
    speech = desktop.Speech(desktop.SENTENCE, root, "sentence", sink.rate, sink.channels)
    app = desktop.TovalyApp(options.app, root, sink.source)
    target = None
    try:
        startup = app.start()
        target = desktop.TargetWindow(options.target, root, app.env)
        target.take_focus()
        wav = speech.path()
        print(f"Tovaly's window shown {startup * 1000:.0f} ms after launch; speech {speech.seconds():.1f} s")

        dictation = desktop.dictate(app, target, sink, wav)
        text = dictation.text
        print(f"press-to-recording: {dictation.press_to_recording * 1000:.0f} ms")
        print(f"release-to-paste: {dictation.release_to_paste * 1000:.0f} ms")
        print(f"dictated: {desktop.SENTENCE!r}")
        print(f"pasted:   {text!r}")

        found = desktop.content_words_found(text)
        if len(found) * 4 < len(desktop.CONTENT_WORDS) * 3:
            failures.append(f"only {len(found)} of {len(desktop.CONTENT_WORDS)} content words recognised: {found}")
        expect(failures, "the text on the clipboard", lambda: desktop.clipboard_text() == text,
               lambda: f"the clipboard holds {desktop.clipboard_text()!r}")
        expect(failures, "the text first in library.json's history",
               lambda: (app.history() or [{}])[0].get("text") == text, lambda: f"the history is {app.history()!r}")
        expect(failures, "the recording folder to be deleted", lambda: not dictation.folder.exists(),
               lambda: f"it holds {folder_content(dictation.folder)}")
        app.check_running()
        if failures:
            print(f"Tovaly's output:\n{app.log_text()}")
    except BaseException:
        print(f"Tovaly's output:\n{app.log_text()}")
        raise
    finally:
        if target is not None:
            target.stop()
        app.stop()


def main():
    return desktop.run_session("e2e", dictate_and_check)


if __name__ == "__main__":
    sys.exit(main())
