#!/usr/bin/env bash
# Checks the demo part of scripts/start.sh (scripts/demo-store.sh) with a client that only reports
# its environment: the demo profile with its host, every address at a store that answers, a private
# session bus, the user's X authority, and the store stopped afterwards. The store is started as a
# debug build runs it, the framework's banner first, and twice, its log keeping both runs.
# Everything lives in a temporary folder.
set -euo pipefail

here="$1"            # the checkout
store_program="$2"   # the built ZentrovaDemoStore

scratch="$(mktemp -d)"
build_dir="$scratch/build"
mkdir -p "$build_dir/bin"
printf '#!/bin/sh\necho "JUCE v7.0.5" >&2\nexec "%s" "$@"\n' "$store_program" >"$build_dir/bin/ZentrovaDemoStore"
chmod +x "$build_dir/bin/ZentrovaDemoStore"

fail() { echo "FAIL: $*" >&2; exit 1; }

source "$here/scripts/demo-store.sh"
trap 'demo_stop_store; rm -rf "$scratch"' EXIT
demo_prepare_profile
demo_start_store
pid="$demo_store_pid"
XAUTHORITY="$scratch/x-authority" demo_run env >"$scratch/client-env"
(unset XAUTHORITY; HOME="$scratch/user-home" demo_run env) >"$scratch/client-env-default-authority"
demo_stop_store

kill -0 "$pid" 2>/dev/null && fail "the demo store still runs after the client ended"
grep -q '^\[demo store\] stopped$' "$demo_store_log" || fail "the demo store did not stop cleanly"

config="$build_dir/demo-profile/Documents/Resolume Arena/Preferences/config.xml"
grep -q 'majorVersion="7"' "$config" || fail "no demo Resolume Arena 7 in the profile"
[ "$(stat -c %a "$build_dir/demo-profile")" = 700 ] || fail "the demo profile is not owner-only"

expect() { grep -qx "$1" "$scratch/client-env" || fail "client environment lacks $1"; }
expect "HOME=$build_dir/demo-profile"
expect "XDG_CONFIG_HOME=$build_dir/demo-profile/.config"
expect "ZENTROVA_API_URL=$demo_origin"
expect "ZENTROVA_PAGES_URL=$demo_origin"
expect "ZENTROVA_WEB_URL=$demo_origin"
expect "ZENTROVA_ANALYTICS_URL=$demo_origin/batch"
expect "ZENTROVA_CRASH_DSN="
expect "XAUTHORITY=$scratch/x-authority"
grep -qx "XAUTHORITY=$scratch/user-home/.Xauthority" "$scratch/client-env-default-authority" \
  || fail "without XAUTHORITY the client does not get the user's own ~/.Xauthority"
grep -q '^DBUS_SESSION_BUS_ADDRESS=' "$scratch/client-env" || fail "the client has no private session bus"
[[ "$demo_origin" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "unexpected origin $demo_origin"

# A second run finds its own port in the log, which keeps the first run's lines.
demo_start_store
demo_stop_store
[ "$(grep -c '^\[demo store\] port [0-9]*$' "$demo_store_log")" = 2 ] || fail "the log does not hold both runs"
[ "$(grep -c '^\[demo store\] stopped$' "$demo_store_log")" = 2 ] || fail "the log does not hold both runs' ends"

# A second run keeps what the profile holds (sign-in, installs, host edits).
echo "<edited/>" >"$config"
demo_prepare_profile
grep -q '<edited/>' "$config" || fail "a second run overwrote the demo profile"
echo "demo run: ok"
