#!/usr/bin/env bash
# Installs what is missing, builds quorv and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORV_TESTS=OFF >/dev/null
cmake --build build/release --target quorv
exec build/release/quorv
