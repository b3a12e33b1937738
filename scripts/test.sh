#!/usr/bin/env bash
# Installs, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/build-config.sh"
"$root/scripts/setup.sh"
cd "$build"
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
# a suite that skips itself as a whole (the third-party workbooks not beside the clone) says why
grep -h "^SKIP   : .*::initTestCase()" Testing/Temporary/LastTest.log || true
exit $status
