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
# The binary carries its hardening (and so does a release build, when there is one).
bash scripts/check_hardening.sh "$build/quorv"
if [ -x build/release/quorv ]; then
  bash scripts/check_hardening.sh build/release/quorv
fi

# Nothing a test does may touch a real user's files or keyring.
tmp=$(mktemp -d /tmp/quorv-run-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/runtime" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/tmp"
chmod 700 "$tmp/runtime"
# TMPDIR too: the single-instance socket lives there.
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_DATA_HOME="$tmp/data" TMPDIR="$tmp/tmp"
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export QT_QPA_PLATFORM=offscreen
# Leaks fail a test; the suppressions name only third-party libraries'.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

# The vault-file parser, the JSON reader against nlohmann's and the field
# decryption under libFuzzer, briefly: a crash or any sanitizer report fails
# the run.
fuzz=build/fuzz
CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORV_FUZZ=ON \
  -DQUORV_TESTS=OFF -DQUORV_BENCH=OFF >/dev/null
cmake --build "$fuzz" --target quorv_fuzz_vault_file quorv_fuzz_json_reader quorv_fuzz_decrypt_text
# Each target's longest input. Large inputs cost the runs: seeds longer than
# that (the vault file's deep ones, about 240 KB, some 320 KB once sealed) run
# once each, whole, and the fuzzing goes on from the others.
for target_len in vault_file:16384 json_reader:4096 decrypt_text:524288; do
  target=${target_len%%:*}
  max_len=${target_len#*:}
  corpus="$tmp/corpus_$target"
  mkdir -p "$corpus"
  QUORV_FUZZ_SEEDS="$corpus" "$fuzz/fuzz/quorv_fuzz_$target"
  mapfile -t large < <(find "$corpus" -type f -size +"$max_len"c)
  if [ ${#large[@]} -gt 0 ]; then
    echo "running $target on its ${#large[@]} large seeds"
    if ! "$fuzz/fuzz/quorv_fuzz_$target" -timeout=10 -rss_limit_mb=2048 "${large[@]}" \
      >"$tmp/large_$target.log" 2>&1; then
      tail -n 60 "$tmp/large_$target.log"
      echo "fuzz target $target failed on a large seed" >&2
      exit 1
    fi
    rm -f "${large[@]}"
  fi
  echo "fuzzing $target for 20 s"
  if ! "$fuzz/fuzz/quorv_fuzz_$target" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$fuzz/" "$corpus" >"$tmp/fuzz_$target.log" 2>&1; then
    tail -n 60 "$tmp/fuzz_$target.log"
    echo "fuzz target $target failed; the input is in $fuzz/" >&2
    exit 1
  fi
  echo "fuzz $target: $(sed -nE 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 runs in \2 s/p' "$tmp/fuzz_$target.log")"
done

# A private session bus with gnome-keyring unlocked from a throwaway password.
status=0
dbus-run-session -- bash -c '
  set -euo pipefail
  eval "$(printf throwaway | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  ctest --test-dir "$1" --output-on-failure --timeout 600 -j 3 --output-junit "$2"
' _ "$build" "$tmp/ctest.xml" 2> >(grep -v "Failed to set fd limit" >&2) || status=$?

# Every skipped test by name, with the reason it gave. The memory scans may
# not skip in CI: it runs as root, where a parent may read its child's memory.
mapfile -t skipped < <(awk '
  /<testcase / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7); skip = 0; why = ""; next_is_why = 0 }
  /<skipped / { skip = 1 }
  next_is_why { why = $0; next_is_why = 0 }
  /: Skipped$/ { next_is_why = 1 }
  /<\/testcase>/ { if (skip) print name "\t" why }
' "$tmp/ctest.xml" 2>/dev/null | sed -e "s/&apos;/'/g; s/&quot;/\"/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g")
if [ ${#skipped[@]} -gt 0 ]; then
  echo "Skipped (${#skipped[@]}):"
  for line in "${skipped[@]}"; do
    printf '  %s: %s\n' "${line%%$'\t'*}" "${line#*$'\t'}"
  done
  if [ "${CI:-}" = true ] && printf '%s\n' "${skipped[@]}" | grep -q '^[a-z]*\.LockMemory'; then
    echo "a memory-scan test skipped in CI" >&2
    status=1
  fi
fi
exit $status
