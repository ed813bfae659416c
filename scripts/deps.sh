#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tessarin need.
# Installs only what is missing; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libqt6svg6 qt6-translations-l10n
  libzip-dev libsqlite3-dev libsodium-dev libasound2-dev libical-dev libsecret-1-dev
  libbenchmark-dev
  zip unzip sqlite3 strace python3 unicode-data
  clang libclang-rt-14-dev
  xvfb xauth fonts-wqy-microhei imagemagick
  dbus-daemon
  poppler-utils
  desktop-file-utils appstream
  radicale
)
# LibreOffice Writer (about 85 MB) only checks that Writer reads the notebook's RTF; that
# test says it was skipped where soffice is missing. CI sets TESSARIN_WITH_LIBREOFFICE=1.
if [ "${TESSARIN_WITH_LIBREOFFICE:-0}" = 1 ]; then
  packages+=(libreoffice-writer-nogui)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get -o DPkg::Lock::Timeout=900 update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
