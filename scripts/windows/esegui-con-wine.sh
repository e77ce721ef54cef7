#!/usr/bin/env bash
# Runs one Windows test program under wine for CTest (CMAKE_CROSSCOMPILING_EMULATOR).
# Under wine a Qt Test program prints nothing to a pipe, so its log goes to a file, shown
# afterwards; Qt's variables reach the program through wine's WINE<name> form. Wine's own output
# goes to a file too: a console program a test ends (tarvenna-cli killed half-way) leaves its
# wine console host running with the test's output open, and CTest, reading a pipe, would wait
# for it to the timeout.
# Environment (from compila.sh): WINEPREFIX, WINEPATH, TARVENNA_FONT.
set -uo pipefail
programma="$1"
shift
log="$(mktemp --tmpdir "tarvenna-wine-XXXXXX.txt")"
export WINEDEBUG="${WINEDEBUG:--all}"
for v in QT_QPA_PLATFORM QT_QPA_FONTDIR QT_SCALE_FACTOR; do
    [ -n "${!v:-}" ] && export "WINE$v=${!v}"
done
if [ "${QT_QPA_PLATFORM:-}" = offscreen ] && [ -z "${QT_QPA_FONTDIR:-}" ]; then
    export WINEQT_QPA_FONTDIR="${TARVENNA_FONT:-/usr/share/fonts/truetype/liberation}"
fi
case "$programma" in
    # Z: is the root of the build machine's file system in every wine prefix.
    *.exe) wine "$programma" "$@" -o "Z:${log//\//\\},txt" < /dev/null > "$log.wine" 2>&1 ;;
    *) "$programma" "$@" ;;
esac
codice=$?
cat "$log"
[ -f "$log.wine" ] && cat "$log.wine"
rm -f "$log" "$log.wine"
exit $codice
