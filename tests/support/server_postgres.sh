#!/usr/bin/env bash
# Starts or stops the PostgreSQL server of the tests: a cluster of its own in a folder of the
# build, on a loopback port and a Unix socket in that folder, trusted for local connections; with a
# file holding the superuser's password (PASSWORD), every connection logs in with a password
# instead (SCRAM), as on an office's server.
# Usage: server_postgres.sh avvia|ferma|interrompi|riprendi CARTELLA PORTA [PASSWORD]
# (interrompi stops the server at once, as a crash would, keeping its data; riprendi starts it
# again on them.)
set -euo pipefail
azione=$1
cartella=$2
porta=$3
password=${4:-}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL non trovato (pacchetto postgresql-15)"; exit 1; }

# initdb refuses root: as root the cluster belongs to a throwaway system user.
come=()
if [ "$(id -u)" = 0 ]; then
    utente=tarvenna-prove
    id "$utente" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$utente"
    come=(runuser -u "$utente" --)
fi

case "$azione" in
avvia)
    if [ -f "$cartella/dati/postmaster.pid" ]; then
        "${come[@]}" "$bin/pg_ctl" -D "$cartella/dati" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$cartella"
    mkdir -p "$cartella"
    [ ${#come[@]} -gt 0 ] && chown "$utente" "$cartella"
    accesso=(-A trust)
    if [ -n "$password" ]; then
        # A copy the server's own user can read, gone once the cluster is made.
        cp "$password" "$cartella/password"
        [ ${#come[@]} -gt 0 ] && chown "$utente" "$cartella/password"
        accesso=(-A scram-sha-256 --pwfile="$cartella/password")
    fi
    "${come[@]}" "$bin/initdb" -D "$cartella/dati" "${accesso[@]}" -U postgres -E UTF8 --locale=C \
        >"$cartella/initdb.log" 2>&1 || { cat "$cartella/initdb.log"; exit 1; }
    rm -f "$cartella/password"
    # A port taken for a moment by someone else's connection is tried again a few times.
    for tentativo in 1 2 3 4 5; do
        if "${come[@]}" "$bin/pg_ctl" -D "$cartella/dati" -l "$cartella/server.log" -w -t 60 \
            -o "-p $porta -k $cartella -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off" \
            start >/dev/null; then
            break
        fi
        if [ "$tentativo" = 5 ] || ! grep -q "already in use" "$cartella/server.log"; then
            cat "$cartella/server.log"
            exit 1
        fi
        sleep 2
    done
    chmod 755 "$cartella"
    echo "server di prova avviato: 127.0.0.1:$porta"
    ;;
interrompi)
    "${come[@]}" "$bin/pg_ctl" -D "$cartella/dati" -m immediate -w stop >/dev/null
    ;;
riprendi)
    "${come[@]}" "$bin/pg_ctl" -D "$cartella/dati" -l "$cartella/server.log" -w -t 60 \
        -o "-p $porta -k $cartella -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off" \
        start >/dev/null || { cat "$cartella/server.log"; exit 1; }
    ;;
ferma)
    if [ -f "$cartella/dati/postmaster.pid" ]; then
        "${come[@]}" "$bin/pg_ctl" -D "$cartella/dati" -m fast -w stop >/dev/null || \
            "${come[@]}" "$bin/pg_ctl" -D "$cartella/dati" -m immediate stop
    fi
    rm -rf "$cartella"
    echo "server di prova fermato"
    ;;
esac
