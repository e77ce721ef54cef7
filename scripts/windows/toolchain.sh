#!/usr/bin/env bash
# Builds the Windows toolchain Tarvenna cross-builds against into a cache outside the checkout,
# in two parts, each in a folder named by a hash of everything it is built from:
#   qt-<key>        Qt 6 (qtbase, qtsvg, qtcharts) with sqlite3 and zlib   (ricetta-qt.sh)
#   librerie-<key>  libsodium, libzip, pugixml, win-iconv, libmdb, OpenSSL (ricetta-librerie.sh)
# A complete part is reused as it is; a half-built one is thrown away and built again. The
# libraries' key includes Qt's, so a new Qt rebuilds them too; a change to the libraries alone
# leaves Qt, the long part, as it is.
#
# Usage: scripts/windows/toolchain.sh [--solo-verifica]
#   prints QT=<folder> and LIBRERIE=<folder>; with --solo-verifica builds nothing and exits 1
#   when a part is missing.
# Environment: TARVENNA_WIN_CACHE (default /var/cache/tarvenna-windows), JOBS (default nproc),
#              TARVENNA_SORGENTI (folder with the upstream tarballs and SHA256SUMS; default
#              ../shared/sources beside the checkout).
set -euo pipefail
QUI="$(cd "$(dirname "$0")" && pwd)"
RADICE="$(cd "$QUI/../.." && pwd)"
CACHE="${TARVENNA_WIN_CACHE:-/var/cache/tarvenna-windows}"
JOBS="${JOBS:-$(nproc)}"
SORGENTI="${TARVENNA_SORGENTI:-$RADICE/../shared/sources}"
[ -f "$SORGENTI/SHA256SUMS" ] || { echo "Sorgenti non trovati in $SORGENTI (manca SHA256SUMS)" >&2; exit 1; }
SORGENTI="$(cd "$SORGENTI" && pwd)"
CROSS=x86_64-w64-mingw32

versione_sorgente() {
    apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1
}
impronta() {  # impronta FILE... -- PACCHETTI_SORGENTE... -- TARBALL...
    local file=() deb=() tar=() dove=file
    for a in "$@"; do
        case "$a" in
            --) [ $dove = file ] && dove=deb || dove=tar ;;
            *) case $dove in file) file+=("$a") ;; deb) deb+=("$a") ;; tar) tar+=("$a") ;; esac ;;
        esac
    done
    {
        cat "${file[@]}"
        for p in "${deb[@]}"; do echo "$p $(versione_sorgente "$p")"; done
        for t in "${tar[@]}"; do grep " $t\$" "$SORGENTI/SHA256SUMS"; done
        dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    } | sha256sum | cut -c1-16
}

CHIAVE_QT="$(impronta "$QUI/ricetta-qt.sh" "$QUI/mingw.cmake" -- qt6-base sqlite3 -- \
    qtsvg-6.4.2.tar.xz qtcharts-6.4.2.tar.xz)"
# zlib and the host Qt are packages, not sources: their versions count too.
CHIAVE_QT="$(echo "$CHIAVE_QT $(dpkg-query -W -f='${Version} ' libz-mingw-w64-dev qt6-base-dev qt6-base-dev-tools)" | sha256sum | cut -c1-16)"
CHIAVE_LIB="$(echo "$CHIAVE_QT $(impronta "$QUI/ricetta-librerie.sh" -- libsodium libzip pugixml openssl -- \
    mdbtools-1.0.0.tar.xz win-iconv-0.0.10.tar.xz)" | sha256sum | cut -c1-16)"
QT="$CACHE/qt-$CHIAVE_QT"
LIBRERIE="$CACHE/librerie-$CHIAVE_LIB"

if [ "${1:-}" = "--solo-verifica" ]; then
    echo "QT=$QT"
    echo "LIBRERIE=$LIBRERIE"
    [ -f "$QT/.completo" ] && [ -f "$LIBRERIE/.completo" ]
    exit
fi

passo() {  # passo NOME FUNZIONE: runs a step with its log, says how long it took
    local t=$SECONDS
    echo "== $1" >&2
    local codice=0
    # errexit holds inside the subshell only when its status is not being tested.
    set +e
    ( set -e; "$2" ) > "$LOG/$1.log" 2>&1
    codice=$?
    set -e
    if [ $codice != 0 ]; then
        echo "Passo $1 fallito; ultime righe di $LOG/$1.log:" >&2
        tail -40 "$LOG/$1.log" >&2
        exit 1
    fi
    echo "   $1: $((SECONDS - t)) s" >&2
}
sorgente_debian() {  # unpacks Debian's source of $1 (patches applied) into $LAVORO/$1
    local d="$LAVORO/deb-$1" cartella
    mkdir -p "$d"
    # The very version the key was made from.
    (cd "$d" && apt-get source -qq "$1=$(versione_sorgente "$1")")
    cartella="$(find "$d" -mindepth 1 -maxdepth 1 -type d | head -1)"
    mv "$cartella" "$LAVORO/$1"
}
sorgente_upstream() {  # unpacks the tarball $1 (checked against SHA256SUMS) into $LAVORO/$2
    (cd "$SORGENTI" && grep " $1\$" SHA256SUMS | sha256sum -c --quiet -)
    mkdir -p "$LAVORO/$2"
    tar -xf "$SORGENTI/$1" -C "$LAVORO/$2" --strip-components=1
}

costruisci() {  # costruisci PREFISSO RICETTA: runs the recipe's steps into PREFISSO
    PREFIX="$1"
    [ -f "$PREFIX/.completo" ] && return 0
    local nome inizio=$SECONDS
    nome="$(basename "$PREFIX")"
    LAVORO="$CACHE/lavoro-$nome"
    LOG="$LAVORO/log"
    rm -rf "$LAVORO" "$PREFIX"
    mkdir -p "$LOG" "$PREFIX"
    # shellcheck source=/dev/null
    source "$2"
    cp -r "$LOG" "$PREFIX/log"
    echo "$((SECONDS - inizio)) s con $JOBS processi, $(date -u +%FT%TZ)" > "$PREFIX/.completo"
    rm -rf "$LAVORO"
    echo "   $nome: $((SECONDS - inizio)) s" >&2
}

mkdir -p "$CACHE"
export TARVENNA_QT_WINDOWS="$QT"
unset PKG_CONFIG_PATH
costruisci "$QT" "$QUI/ricetta-qt.sh"
costruisci "$LIBRERIE" "$QUI/ricetta-librerie.sh"
# Parts of other keys are stale once these are complete.
find "$CACHE" -mindepth 1 -maxdepth 1 -type d ! -name "qt-$CHIAVE_QT" ! -name "librerie-$CHIAVE_LIB" \
    ! -name "lavoro-*" -exec rm -rf {} +
echo "QT=$QT"
echo "LIBRERIE=$LIBRERIE"
