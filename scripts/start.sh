#!/usr/bin/env bash
# Sets up and builds what it runs (scripts/setup.sh with the client, its crash handler and, for a
# demo run, the demo store; no test or benchmark), registers the client for zentrova:// links in the
# user's own desktop (scripts/desktop-entry.sh), then starts the client.
# - ZENTROVA_API_URL set: the client alone, in the user's own profile, against that store.
# - Otherwise: the local demo store, and the client against it in the demo profile
#   (HOME = build/demo-profile); closing the client (or Ctrl+C) stops the demo store. While a demo
#   runs, no second store serves: the client goes to the running store and hands its arguments (a
#   zentrova:// link) to the running client.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_BUILD_DIR:-$here/build}"

# The web view's helper is the client itself, started again.
targets=(Zentrova ZentrovaCrashHandler)
[ -n "${ZENTROVA_API_URL:-}" ] || targets+=(ZentrovaDemoStore)
"$here/scripts/setup.sh" "${targets[@]}"

source "$here/scripts/desktop-entry.sh"
install_desktop_entry "$here/app/desktop/zentrova.desktop.in" "$build_dir/bin/Zentrova"

if [ -n "${ZENTROVA_API_URL:-}" ]; then
  exec "$build_dir/bin/Zentrova" "$@"
fi

source "$here/scripts/demo-store.sh"
trap demo_stop_store EXIT
trap 'exit 130' INT TERM

demo_prepare_profile
demo_start_store
status=0
demo_run "$build_dir/bin/Zentrova" "$@" || status=$?
exit "$status"
