#!/usr/bin/env bash
# Tarvenna for Windows, from a Debian 12 machine (as root): installs what the cross-build needs,
# builds the toolchain into its cache (or reuses it), cross-builds the programs and the tests,
# runs every test under wine, and makes the installer.
#
# Usage: scripts/windows/compila.sh [--senza-test] [--senza-installatore]
# Environment: JOBS (default nproc), TARVENNA_BUILD_WINDOWS (default build-windows),
#              TARVENNA_WIN_CACHE and TARVENNA_SORGENTI (see toolchain.sh).
# The installer is <build folder>/Tarvenna-<version>-installazione.exe.
set -euo pipefail
cd "$(dirname "$0")/../.."
RADICE="$PWD"
JOBS="${JOBS:-$(nproc)}"
B="${TARVENNA_BUILD_WINDOWS:-build-windows}"
TEST=1
INSTALLATORE=1
for a in "$@"; do
    case "$a" in
        --senza-test) TEST=0 ;;
        --senza-installatore) INSTALLATORE=0 ;;
        *) echo "uso: $0 [--senza-test] [--senza-installatore]" >&2; exit 2 ;;
    esac
done
inizio=$SECONDS
tempo() { echo "== $1: $((SECONDS - inizio)) s dall'inizio" >&2; }

scripts/windows/pacchetti.sh
parti="$(JOBS="$JOBS" scripts/windows/toolchain.sh)"
QT="$(sed -n 's/^QT=//p' <<< "$parti")"
LIBRERIE="$(sed -n 's/^LIBRERIE=//p' <<< "$parti")"
tempo toolchain

mkdir -p "$B"
lanciatore=()
command -v ccache > /dev/null && lanciatore=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$B" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$QT/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DTARVENNA_QT_WINDOWS="$QT" -DTARVENNA_LIBRERIE_WINDOWS="$LIBRERIE" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$RADICE/scripts/windows/esegui-con-wine.sh" \
    "${lanciatore[@]}" > "$B/configura.log" 2>&1 || { cat "$B/configura.log" >&2; exit 1; }
cmake --build "$B" --parallel "$JOBS"
tempo programmi

if [ $TEST = 1 ]; then
    # A wine prefix of the build's own; the DLLs of the toolchain on wine's PATH.
    export WINEPREFIX="$RADICE/$B/wine"
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wine wineboot --init > /dev/null 2>&1
        wineserver -w
    fi
    # The DLLs of the toolchain and of the compiler's runtime on the prefix's PATH (wine takes
    # no PATH from the build machine).
    windows() { echo "Z:${1//\//\\}"; }
    runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
    pthread="$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")"
    percorso="$(windows "$QT/bin");$(windows "$LIBRERIE/bin");$(windows "$runtime");$(windows "$pthread")"
    wine reg add 'HKCU\Environment' /v PATH /t REG_SZ /d "$percorso" /f > /dev/null 2>&1
    # The prefix's wine server and services start here, outside CTest's pipes, and end with the
    # script whatever happens (-p fails beside a running server: any left is ended first).
    wineserver -k 2> /dev/null || true
    wineserver -p
    trap 'wineserver -k 2> /dev/null || true' EXIT
    wine wineboot > /dev/null 2>&1
    ctest --test-dir "$B" --output-on-failure -j"$JOBS" --timeout 900
    wineserver -k || true
    trap - EXIT
    tempo test
fi

if [ $INSTALLATORE = 1 ]; then
    albero="$RADICE/$B/installa"
    rm -rf "$albero"
    cmake --install "$B" --prefix "$albero" --strip > /dev/null
    # Every DLL the installed programs load from the toolchain or the compiler's runtime is
    # installed beside them: the tests find those on wine's PATH, a user's Windows does not.
    cartelle_dll=("$QT/bin" "$LIBRERIE/bin"
        "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
        "$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")")
    mancanti=()
    while read -r dll; do
        [ -n "$(find "$albero" -iname "$dll" -print -quit)" ] && continue
        for c in "${cartelle_dll[@]}"; do
            if [ -n "$(find "$c" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
                mancanti+=("$dll")
                break
            fi
        done
    done < <(find "$albero" \( -iname '*.exe' -o -iname '*.dll' \) -exec x86_64-w64-mingw32-objdump -p {} + |
        sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
    if [ ${#mancanti[@]} -gt 0 ]; then
        echo "Mancano nell'installazione le DLL: ${mancanti[*]}" >&2
        exit 1
    fi
    # The DLLs come as built, with their symbols: the installed copies go without.
    find "$albero" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
    # What the uninstaller removes: the installed files, then their folders if left empty.
    elenco="$B/file-installati.nsh"
    (
        cd "$albero"
        find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|    Delete "$INSTDIR\\&"|'
        find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|    RMDir "$INSTDIR\\&"|'
    ) > "$elenco"
    versione="$(sed -n 's/^!define VERSIONE "\(.*\)"/\1/p' "$B/tarvenna.nsi")"
    uscita="$RADICE/$B/Tarvenna-$versione-installazione.exe"
    makensis -V2 -DCARTELLA="$albero" -DUSCITA="$uscita" -DKB="$(du -sk "$albero" | cut -f1)" \
        "$B/tarvenna.nsi"
    echo "Installatore: $uscita ($(du -h "$uscita" | cut -f1))" >&2
    tempo installatore
fi
