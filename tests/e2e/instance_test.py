#!/usr/bin/env python3
"""One running Tovaly per user, with the real application on the private test desktop.

0. An unknown option is refused (status 1, on standard error) before
   anything starts.
1. A second launch hands over: it exits with status 0, shows no window of its
   own, and the running Tovaly's window comes to the front (over the test's
   own window, which had the focus).
2. Two launches at the same instant, with and without a session bus between
   them: one runs and shows its window, the other exits with status 0 (without
   a bus, the library folder's lock stops it).

  instance_test.py --app build/src/tovaly --target build/tests/e2e/tovaly_e2e_target
Exit status 0 passed, 1 failed, 77 skipped (no private desktop or a tool missing).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import tovaly_desktop as desktop  # noqa: E402

def launch(app, env=None):
    """Starts another Tovaly with the same home; answers the process."""
    return subprocess.Popen([app.executable], env=env or app.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def ended(process, timeout=20):
    """Waits for the process to end; answers (status, seconds waited, standard error)."""
    started = time.monotonic()
    try:
        _, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise desktop.DesktopError(f"a second Tovaly was still running after {timeout} s")
    return process.returncode, time.monotonic() - started, err.decode(errors="replace")


def unknown_option_is_refused(options, root, failures):
    """Anything but Qt's own options, --help and --version is refused before anything starts."""
    app = desktop.TovalyApp(options.app, root / "options")
    done = subprocess.run([app.executable, "--no-such-option"], env=app.env, capture_output=True, text=True,
                          timeout=60)
    if done.returncode != 1 or "no-such-option" not in done.stderr:
        failures.append(f"tovaly --no-such-option: status {done.returncode}, errors {done.stderr!r}")
    if app.library.parent.exists():
        failures.append("tovaly --no-such-option made the library folder")


def second_launch_hands_over(options, root, failures):
    app = desktop.TovalyApp(options.app, root / "handover")
    # Left to choose its platform, Tovaly runs on X11 where there is X11; its
    # start-up says so in the tovaly.app category.
    del app.env["QT_QPA_PLATFORM"]
    app.env["QT_LOGGING_RULES"] = "tovaly.app.info=true"
    target = None
    try:
        app.start()
        desktop.wait_for("Tovaly's start-up line", lambda: True if "Tovaly" in app.log_text() else None,
                         timeout=10)
        if 'on the Qt platform "xcb"' not in app.log_text():
            failures.append(f"Tovaly did not choose X11 by itself: {app.log_text()!r}")
        target = desktop.TargetWindow(options.target, root, app.env)
        target.take_focus()

        second = launch(app)
        status, seconds, err = ended(second)
        print(f"second launch ended after {seconds * 1000:.0f} ms with status {status}")
        if status != 0:
            failures.append(f"the second launch exited with status {status}: {err}")
        app.check_running()

        def in_front():
            active = desktop.active_window()
            return True if active is not None and active in desktop.visible_windows(app.process.pid) else None

        try:
            desktop.wait_for("the running Tovaly's window in front", in_front, timeout=10)
        except desktop.DesktopError as error:
            failures.append(str(error))
    finally:
        if target:
            target.stop()
        app.stop()


def simultaneous_launches(options, root, failures, with_bus):
    name = "with a bus" if with_bus else "without a bus"
    app = desktop.TovalyApp(options.app, root / ("together-bus" if with_bus else "together-nobus"))
    env = dict(app.env)
    if not with_bus:
        # Each copy on its own: neither can reach the other over a bus.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + str(app.root / "no-bus")
    first, second = launch(app, env), launch(app, env)
    try:
        def one_ended():
            return True if first.poll() is not None or second.poll() is not None else None

        desktop.wait_for(f"one of two launches {name} to end", one_ended, timeout=30)
        loser, winner = (first, second) if first.poll() is not None else (second, first)
        status, _, err = ended(loser)
        if status != 0:
            failures.append(f"{name}: the launch that did not run exited with status {status}: {err}")
        if not with_bus and "already running" not in err:
            failures.append(f"{name}: the launch that did not run did not say why: {err!r}")
        if winner.poll() is not None:
            failures.append(f"{name}: neither launch kept running (status {winner.returncode})")
            return
        desktop.wait_for(f"the running Tovaly's window ({name})",
                         lambda: True if desktop.visible_windows(winner.pid) else None, timeout=60)
        if winner.poll() is not None:
            failures.append(f"{name}: the running copy ended")
    finally:
        for process in (first, second):
            if process.poll() is None:
                process.terminate()
                try:
                    process.communicate(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.communicate()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--target", required=True)
    options = parser.parse_args()

    if not os.environ.get("TOVALY_TEST_X11") or not os.environ.get("DISPLAY"):
        print("skipped: no private X display (run under scripts/with-desktop)")
        return desktop.SKIPPED
    if shutil.which("xdotool") is None:
        print("skipped: xdotool is not installed")
        return desktop.SKIPPED

    root = Path(tempfile.mkdtemp(prefix="tovaly-instance-"))
    failures = []
    try:
        unknown_option_is_refused(options, root, failures)
        second_launch_hands_over(options, root, failures)
        for with_bus in (True, False):
            simultaneous_launches(options, root, failures, with_bus)
    except desktop.DesktopError as error:
        failures.append(str(error))

    return desktop.finish(failures, root)


if __name__ == "__main__":
    sys.exit(main())
