#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them one after the other.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORV_TESTS=OFF >/dev/null
cmake --build build/release
for b in build/release/bench/quorv_bench_*; do
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b"
done
