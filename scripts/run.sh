#!/usr/bin/env bash
# Installs, builds and starts the reference host with the screen; arguments go to qvhost.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/build-config.sh"
"$root/scripts/setup.sh"
if [ ! -x "$build/bin/qvhost" ]; then
    echo "qvhost is not part of this build yet; nothing to start."
    exit 0
fi
exec "$build/bin/qvhost" "$@"
