#!/usr/bin/env bash
# Installs the Debian packages quorv builds, runs and tests with; does nothing when all are present.
set -euo pipefail
PKGS=(
  build-essential binutils cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6 qt6-translations-l10n
  qtkeychain-qt6-dev libsqlitecpp-dev libsqlite3-dev libssl-dev nlohmann-json3-dev
  libqrcodegencpp-dev libzbar-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  gnome-keyring dbus libsecret-tools
  xvfb openbox
  libx11-dev libxtst-dev
  fonts-dejavu-core fontconfig
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
