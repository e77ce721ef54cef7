#!/usr/bin/env bash
# The Windows part of CI: the cross-build, every test under wine and the installer, when the
# toolchain is already in this machine's cache. Building the toolchain from nothing takes longer
# than CI may on a small machine, so CI never starts it: `scripts/windows/compila.sh` does.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v x86_64-w64-mingw32-g++-posix > /dev/null || ! command -v wine > /dev/null ||
    ! scripts/windows/toolchain.sh --solo-verifica > /dev/null 2>&1; then
    echo "Parte Windows saltata: la toolchain non è nella cache di questa macchina" \
        "(la costruisce scripts/windows/compila.sh)."
    exit 0
fi
scripts/windows/compila.sh
