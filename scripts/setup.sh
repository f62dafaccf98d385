#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing xiema need; quiet when all are there.
# --packaging: also what building and checking the Debian package needs.
set -euo pipefail
packages=(build-essential cmake ninja-build qt6-base-dev qt6-serialport-dev
          clang libclang-rt-14-dev fonts-wqy-microhei qt6-translations-l10n zlib1g-dev
          libqt6sql6-sqlite libqt6sql6-psql postgresql-15 openssl
          libqrencode-dev poppler-utils zbar-tools)
if [ "${1:-}" = --packaging ]; then
  packages+=(dpkg-dev file librsvg2-bin lintian desktop-file-utils appstream man-db)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
