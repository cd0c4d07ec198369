#!/usr/bin/env bash
# Installs what is missing, builds Lumisona and starts it (arguments go to the program).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target lumisona
exec "$root/build/src/lumisona" "$@"
