#!/usr/bin/env bash
# Installs (as root, on Debian 12) what the Windows cross-build needs: the mingw compiler,
# wine to run the tests, NSIS for the installer, and the deb-src entries that let
# `apt-get source` fetch Debian's sources of Qt and of the libraries.
set -euo pipefail

PACCHETTI_WIN=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev
    wine wine64 nsis
    dpkg-dev devscripts quilt autoconf automake libtool gettext autopoint bison flex gawk
    tcl xz-utils ninja-build cmake make pkg-config perl python3
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev qt6-translations-l10n
    xvfb xauth xdotool imagemagick openbox fonts-liberation
)

# deb-src entries of its own, for the main archive and its updates (the security archive here
# serves no sources); apt's lists are refreshed when they change.
fonte=/etc/apt/sources.list.d/tarvenna-deb-src.sources
voluta='Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
aggiorna=0
if [ "$(cat "$fonte" 2>/dev/null)" != "$voluta" ]; then
    printf '%s\n' "$voluta" > "$fonte"
    aggiorna=1
fi

mancanti=()
for p in "${PACCHETTI_WIN[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti+=("$p")
done
if [ ${#mancanti[@]} -gt 0 ] || [ $aggiorna = 1 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
fi
if [ ${#mancanti[@]} -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${mancanti[@]}"
fi
