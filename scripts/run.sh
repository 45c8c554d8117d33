#!/usr/bin/env bash
# Installs what is missing, builds quorv (showing the build's progress) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
echo "Configuring the build in build/release..."
if ! log=$(cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORV_TESTS=OFF 2>&1); then
  echo "$log" >&2
  exit 1
fi
echo "Building quorv (the first build takes a few minutes):"
# Each step as it is done, with how many of how many and the share done.
NINJA_STATUS="[%f/%t %p] " cmake --build build/release --target quorv
echo "Starting quorv."
exec build/release/quorv
