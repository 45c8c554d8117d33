#!/usr/bin/env bash
# Installs what is missing, builds quorv with sanitizers and runs every test:
# unit, GUI (offscreen) and the key store against a real Secret Service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORV_SANITIZE=ON >/dev/null
cmake --build "$build"

# Nothing a test does may touch a real user's files or keyring.
tmp=$(mktemp -d /tmp/quorv-run-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/runtime" "$tmp/data" "$tmp/config" "$tmp/cache"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_DATA_HOME="$tmp/data"
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# A private session bus with gnome-keyring unlocked from a throwaway password.
dbus-run-session -- bash -c '
  set -euo pipefail
  eval "$(printf throwaway | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  export QUORV_KEEP_HOME=1
  ctest --test-dir "$1" --output-on-failure --timeout 600 -j 3
' _ "$build" 2> >(grep -v "Failed to set fd limit" >&2)
