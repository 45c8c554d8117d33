#!/usr/bin/env bash
# Installs what is missing, builds quorv with sanitizers and runs every test:
# unit, GUI (offscreen) and the key store against a real Secret Service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# The shape of the code: includes go down the layers, and the tree is formatted.
bash scripts/check_layers.sh
find src tests bench fuzz tools -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORV_SANITIZE=ON >/dev/null
cmake --build "$build"

# Nothing a test does may touch a real user's files or keyring.
tmp=$(mktemp -d /tmp/quorv-run-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/runtime" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/tmp"
chmod 700 "$tmp/runtime"
# TMPDIR too: the single-instance socket lives there.
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_DATA_HOME="$tmp/data" TMPDIR="$tmp/tmp"
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The vault-file parser and the field decryption under libFuzzer, briefly:
# a crash or any sanitizer report fails the run.
fuzz=build/fuzz
CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORV_FUZZ=ON \
  -DQUORV_TESTS=OFF -DQUORV_BENCH=OFF >/dev/null
cmake --build "$fuzz" --target quorv_fuzz_vault_file quorv_fuzz_decrypt_text
for target in vault_file decrypt_text; do
  corpus="$tmp/corpus_$target"
  mkdir -p "$corpus"
  QUORV_FUZZ_SEEDS="$corpus" "$fuzz/fuzz/quorv_fuzz_$target"
  echo "fuzzing $target for 20 s"
  # Long enough for the deep seeds (about 240 KB, some 320 KB once sealed).
  if ! "$fuzz/fuzz/quorv_fuzz_$target" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -max_len=524288 \
    -artifact_prefix="$fuzz/" "$corpus" >"$tmp/fuzz_$target.log" 2>&1; then
    tail -n 60 "$tmp/fuzz_$target.log"
    echo "fuzz target $target failed; the input is in $fuzz/" >&2
    exit 1
  fi
  grep -E "^Done " "$tmp/fuzz_$target.log"
done

# A private session bus with gnome-keyring unlocked from a throwaway password.
dbus-run-session -- bash -c '
  set -euo pipefail
  eval "$(printf throwaway | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  export QUORV_KEEP_HOME=1
  ctest --test-dir "$1" --output-on-failure --timeout 600 -j 3
' _ "$build" 2> >(grep -v "Failed to set fd limit" >&2)
