#!/usr/bin/env bash
# The Debian package as lintian sees it: no error and no warning (licence and copyright file
# included), and the licence the package states is the program's. Skipped (77) without lintian.
# Usage: prova_pacchetto.sh BUILD_DIR
set -euo pipefail
build=$1
if ! command -v lintian > /dev/null; then
    echo "lintian assente: controllo del pacchetto saltato"
    exit 77
fi
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
if ! (cd "$build" && cpack -G DEB -B "$lavoro" > "$lavoro/cpack.log" 2>&1); then
    cat "$lavoro/cpack.log"
    exit 1
fi
pacchetto=$(ls "$lavoro"/tarvenna_*_amd64.deb)
lintian --fail-on error,warning "$pacchetto"
dpkg-deb -x "$pacchetto" "$lavoro/radice"
copyright="$lavoro/radice/usr/share/doc/tarvenna/copyright"
grep -qx "License: GPL-3+" "$copyright" || { echo "copyright: licenza GPL-3+ mancante"; exit 1; }
grep -q "<project_license>GPL-3.0-or-later</project_license>" \
    "$lavoro/radice/usr/share/metainfo/it.tarvenna.Tarvenna.metainfo.xml" ||
    { echo "metainfo: project_license diversa da GPL-3.0-or-later"; exit 1; }
echo "pacchetto pulito"
