#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then starts the client.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh"
exec "$build_dir/bin/Zentrova" "$@"
