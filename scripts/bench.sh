#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them one after the other.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORV_TESTS=OFF >/dev/null
cmake --build build/release
for b in build/release/bench/quorv_bench_*; do
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = quorv_bench_longwork ] || [ "$(basename "$b")" = quorv_bench_file_dialog ]; then
    # The real pointer, the screen read back, the real dialog: an X display.
    xvfb-run -a -s "-screen 0 1280x1024x24" "$b"
  else
    QT_QPA_PLATFORM=offscreen "$b"
  fi
done
