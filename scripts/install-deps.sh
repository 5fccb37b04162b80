#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need and that are missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-serialport-dev qt6-webengine-dev libgl-dev
    libsqlcipher-dev sqlcipher libssl-dev openssl libxlsxwriter-dev libpq-dev postgresql postgresql-contrib
    fonts-crosextra-carlito fonts-liberation2
    xvfb xauth imagemagick poppler-utils unzip clang-format
    libreoffice-calc-nogui libreoffice-writer-nogui qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
