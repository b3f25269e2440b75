#!/usr/bin/env python3
"""A dictation killed with SIGKILL is in the history after the next start.

Tovaly starts with a fresh home; the test's own text window takes the focus;
Ctrl+Alt+Space goes down, synthesised speech plays into the microphone while
Tovaly records, and Tovaly is killed with SIGKILL before the keys come up.
Its recording stays. Started again, Tovaly must transcribe that recording in
the background, put the text first in library.json's history, remove the
recording's folder, and paste or copy nothing.

  recovery_test.py --app build/src/tovaly --target build/tests/e2e/tovaly_e2e_target
Exit status 0 passed, 1 failed, 77 skipped (no private desktop or a tool missing).
"""

import signal
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import tovaly_desktop as desktop  # noqa: E402

def kill_while_recording(options, root, sink, speech):
    """Answers the folder of the recording that the killed run left behind."""
    app = desktop.TovalyApp(options.app, root, sink.source)
    target = None
    try:
        app.start()
        target = desktop.TargetWindow(options.target, root, app.env)
        target.take_focus()
        desktop.run("xdotool", "keydown", desktop.HOTKEY)
        try:
            def recording():
                app.check_running()
                for folder in app.recording_folders():
                    if desktop.caf_audio_bytes(folder / "recording.caf"):
                        return folder
                return None

            folder = desktop.wait_for("the recording to start", recording, timeout=20, interval=0.005)
            sink.play(speech.path())
            app.process.send_signal(signal.SIGKILL)
            app.process.wait(timeout=10)
        finally:
            desktop.release_hotkey()
        return folder, (target.state() or {}).get("text", "")
    except BaseException:
        print(f"Tovaly's output:\n{app.log_text()}")
        raise
    finally:
        if target is not None:
            target.stop()
        app.stop()


def recover(options, root, sink, folder, failures):
    app = desktop.TovalyApp(options.app, root, sink.source)
    clipboard = desktop.clipboard_text()
    try:
        app.start()

        def recovered():
            app.check_running()
            history = app.history()
            return history[0]["text"] if history else None

        text = desktop.wait_for("the recovered text in library.json's history", recovered, timeout=120)
        print(f"dictated:  {desktop.SENTENCE!r}")
        print(f"recovered: {text!r}")
        found = desktop.content_words_found(text)
        if len(found) * 4 < len(desktop.CONTENT_WORDS) * 3:
            failures.append(f"only {len(found)} of {len(desktop.CONTENT_WORDS)} content words recovered: {found}")
        if len(app.history()) != 1:
            failures.append(f"the history holds {len(app.history())} records, not 1")
        try:
            desktop.wait_for("the recording folder to be removed", lambda: True if not folder.exists() else None,
                             timeout=10)
        except desktop.DesktopError as error:
            failures.append(str(error))
        if desktop.clipboard_text() != clipboard:
            failures.append(f"the clipboard holds {desktop.clipboard_text()!r}; a recovery copies nothing")
        app.check_running()
        if failures:
            print(f"Tovaly's output:\n{app.log_text()}")
    except BaseException:
        print(f"Tovaly's output:\n{app.log_text()}")
        raise
    finally:
        app.stop()


def kill_and_recover(options, root, sink, failures):
    speech = desktop.Speech(desktop.SENTENCE, root, "sentence", sink.rate, sink.channels)
    folder, _ = kill_while_recording(options, root, sink, speech)
    recover(options, root, sink, folder, failures)


def main():
    return desktop.run_session("e2e-recovery", kill_and_recover)


if __name__ == "__main__":
    sys.exit(main())
