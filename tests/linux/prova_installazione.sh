#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the tree as a Linux user's system would
# get it: the programs and their files together under /opt/tarvenna, the two programs on the
# PATH, desktop entry, icons, AppStream data, manual pages and completion; validates the desktop
# entry and the AppStream data where their tools are installed.
# Usage: prova_installazione.sh BUILD_DIR
set -euo pipefail
build=$1
radice=$(mktemp -d)
trap 'rm -rf "$radice"' EXIT

DESTDIR="$radice" cmake --install "$build" --prefix /usr > /dev/null

errori=0
manca() { echo "manca: $1"; errori=$((errori + 1)); }
for f in opt/tarvenna/tarvenna opt/tarvenna/tarvenna-cli opt/tarvenna/tarvenna-aggiorna \
         usr/share/applications/tarvenna.desktop \
         usr/share/icons/hicolor/scalable/apps/tarvenna.svg \
         usr/share/icons/hicolor/48x48/apps/tarvenna.png \
         usr/share/icons/hicolor/256x256/apps/tarvenna.png \
         usr/share/metainfo/it.tarvenna.Tarvenna.metainfo.xml \
         usr/share/man/man1/tarvenna.1.gz usr/share/man/man1/tarvenna-cli.1.gz \
         usr/share/bash-completion/completions/tarvenna-cli; do
    [ -e "$radice/$f" ] || manca "$f"
done
# One file a line: names may hold blanks ("Nessun logo.bmp").
while IFS= read -r f; do
    [ -n "$f" ] || continue
    [ -e "$radice/opt/tarvenna/$(basename "$f")" ] || manca "opt/tarvenna/$(basename "$f")"
done < <(cat "$build/file_accanto_al_programma.txt" 2>/dev/null)
for p in tarvenna tarvenna-cli; do
    [ "$(readlink "$radice/usr/bin/$p")" = "/opt/tarvenna/$p" ] || manca "usr/bin/$p -> /opt/tarvenna/$p"
done
# Nothing of the build's own tree leaks into the package.
# Outputs are taken whole before they are searched: with pipefail, grep -q closing the pipe
# early would kill the writer with SIGPIPE and fail the check at random.
if [ -n "$(find "$radice" -name '*.a' -o -name 'tst_*' -o -name 'test_*')" ]; then
    echo "file di prova o librerie statiche installati"; errori=$((errori + 1))
fi
aiuto=$("$radice/opt/tarvenna/tarvenna-cli" --help 2>&1 || true)
manuale=$(zcat "$radice/usr/share/man/man1/tarvenna-cli.1.gz" 2>/dev/null || true)
grep -q "comandi:" <<< "$aiuto" \
    || { echo "tarvenna-cli --help non funziona dall'installazione"; errori=$((errori + 1)); }
# The manual carries every command of the help.
for c in $(sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' <<< "$aiuto"); do
    grep -q "^  $c" <<< "$manuale" || manca "comando $c nel manuale"
done
# The completion offers the commands and a command's options.
completa() {
    PATH="$radice/opt/tarvenna:$PATH" bash -c '
        source "$1"; COMP_WORDS=("${@:2}"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
        _tarvenna_cli; printf "%s\n" "${COMPREPLY[@]}"' _ \
        "$radice/usr/share/bash-completion/completions/tarvenna-cli" "$@"
}
grep -qx elenca <<< "$(completa tarvenna-cli el)" || manca "completamento del comando elenca"
grep -qx -- --solo-incassi <<< "$(completa tarvenna-cli elenca --so)" || manca "completamento di --solo-incassi"
grep -qx inserimento <<< "$(completa tarvenna-cli elenca a.mdb --ordina in)" || manca "completamento dei valori di --ordina"

if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$radice/usr/share/applications/tarvenna.desktop" || errori=$((errori + 1))
else
    echo "desktop-file-validate assente: convalida saltata"
fi
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net "$radice/usr/share/metainfo/it.tarvenna.Tarvenna.metainfo.xml" \
        || errori=$((errori + 1))
else
    echo "appstreamcli assente: convalida saltata"
fi
if [ "$errori" -ne 0 ]; then
    echo "$errori problemi nell'installazione"
    exit 1
fi
echo "installazione completa"
