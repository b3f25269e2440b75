#!/usr/bin/env bash
# Times the whole app on a private desktop: start-up to window shown, idle
# resident memory, and release-to-paste latency of hold-to-talk dictations with
# and without a microphone's hiss under them, on a quiet or a busy machine.
#   bench/app-bench.sh [app_bench.py options...]   (e.g. --lengths 5,10 --repeats 2 --noise none,-45)
#   bench/app-bench.sh --startup-runs 0 --mixed 30 --noise -45 --load 0,8,12   (dictations beside busy processes)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build >/dev/null
exec scripts/with-desktop python3 bench/app_bench.py \
  --app build/src/tovaly --target build/tests/e2e/tovaly_e2e_target "$@"
