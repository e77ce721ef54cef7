#!/usr/bin/env bash
# Builds the Debian package and installs it on a clean Debian 12 made for the purpose (a minimal
# debootstrap system in a temporary folder), then runs tarvenna-cli from the PATH there and
# creates and lists an archive as an ordinary user. Run as root on Debian 12; it downloads the
# clean system from Debian's registry, so it is not part of the tests.
# Usage: scripts/prova-pacchetto.sh [CARTELLA_DI_LAVORO]
set -euo pipefail
cd "$(dirname "$0")/.."
lavoro=${1:-$(mktemp -d /tmp/tarvenna-pacchetto.XXXXXX)}
radice="$lavoro/bookworm"

command -v debootstrap > /dev/null || {
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
}
scripts/setup.sh --solo-pacchetti
cmake -S . -B build-pacchetto -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-pacchetto -j"$(nproc)" --target package
pacchetto=$(ls build-pacchetto/tarvenna_*_amd64.deb | head -1)
lintian "$pacchetto" || true

if [ ! -x "$radice/bin/bash" ]; then
    debootstrap --variant=minbase bookworm "$radice"
fi
cp "$pacchetto" "$radice/tmp/tarvenna.deb"
monta() { mount --bind /proc "$radice/proc"; mount --bind /dev "$radice/dev"; }
smonta() { umount "$radice/proc" "$radice/dev" 2> /dev/null || true; }
trap smonta EXIT
monta
chroot "$radice" /bin/bash -euc '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # dpkg -i first, as an administrator would, then let apt bring the dependencies it names.
    dpkg -i /tmp/tarvenna.deb || apt-get install -y -qq -f
    dpkg -s tarvenna | grep -q "Status: install ok installed"
    command -v tarvenna-cli
    tarvenna-cli --help | head -3
    id prova > /dev/null 2>&1 || useradd -m prova
    su prova -c "cd ~ && tarvenna-cli crea Prova.mdb && \
        tarvenna-cli inserisci Prova.mdb --scadenza 05/03/2027 --descrizione Prova --incasso 10 && \
        tarvenna-cli elenca Prova.mdb"
    test -z "$(find /opt/tarvenna -newer /tmp/tarvenna.deb -type f)"
    echo "pacchetto installato e provato"
'
