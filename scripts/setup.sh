#!/usr/bin/env bash
# Installs what Tarvenna needs on Debian 12 (run as root), then builds it into build/.
# Usage: scripts/setup.sh [--solo-pacchetti]
set -euo pipefail
cd "$(dirname "$0")/.."

PACCHETTI=(
    g++ cmake make pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n qt6-svg-dev libqt6svg6
    libsqlite3-dev sqlite3 mdbtools-dev mdbtools libsodium-dev libzip-dev libpugixml-dev libssl-dev libcups2-dev
    poppler-utils cups
    libxlsxwriter-dev python3-openpyxl
    fonts-liberation xvfb xauth x11-utils xdotool imagemagick
    desktop-file-utils appstream lintian qt6-charts-dev libqt6opengl6-dev
    libpq-dev libqt6sql6-psql postgresql-15 postgresql-client-15 ccache
)
mancanti=()
for p in "${PACCHETTI[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti+=("$p")
done
if [ ${#mancanti[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${mancanti[@]}"
fi
[ "${1:-}" = "--solo-pacchetti" ] && exit 0

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
