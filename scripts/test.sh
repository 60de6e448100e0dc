#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs every test. Exits non-zero when a test fails.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh"
cd "$build_dir"
ctest --output-on-failure --timeout 900 -j "$(nproc)"
