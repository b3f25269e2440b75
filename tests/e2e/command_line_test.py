#!/usr/bin/env python3
"""`tovaly --version` and `tovaly --help` answer on standard output and exit 0
on a machine with no display at all (no X11, no Wayland, no session bus).

  command_line_test.py --app build/src/tovaly --version 0.1.0
"""

import argparse
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--version", required=True, help="the version the build was made with")
    options = parser.parse_args()

    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM")}
    failures = []
    expected_version = f"Tovaly {options.version}\n"
    for arguments, check in (
        (["--version"], lambda out: out == expected_version),
        (["-v"], lambda out: out == expected_version),
        (["--help"], lambda out: out.startswith("Usage: ") and "--version" in out and "Ctrl+Alt+Space" in out),
        (["-h"], lambda out: out.startswith("Usage: ") and "--help" in out),
    ):
        done = subprocess.run([options.app, *arguments], env=env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0 or not check(done.stdout):
            failures.append(f"tovaly {' '.join(arguments)}: status {done.returncode}, "
                            f"output {done.stdout!r}, errors {done.stderr!r}")
    for failure in failures:
        print(f"FAILED: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
