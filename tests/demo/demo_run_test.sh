#!/usr/bin/env bash
# Checks the demo part of scripts/start.sh (scripts/demo-store.sh) with a client that only reports
# its environment: the demo profile with its host, every address at a store that answers, a private
# session bus, the user's X authority, and the store stopped afterwards. The store is started as a
# debug build runs it, the framework's banner first, and twice, its log keeping both runs, and its
# state kept in the demo profile from one run to the next. Everything lives in a temporary folder.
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
# What the store's users did outlives a restart: the store keeps it in its folder in the profile.
paid_asset=1004   # "Echo Trails": paid, not tryable, not owned by the demo account

# One request to the running store over HTTP/1.0 (the store closes after the reply); prints the
# status line, headers and body. Arguments: method, path, form body, then header lines.
request() {
  local method="$1" path="$2" body="$3" header
  shift 3
  exec 3<>"/dev/tcp/127.0.0.1/${demo_origin##*:}"
  {
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\n' "$method" "$path"
    for header in "$@"; do printf '%s\r\n' "$header"; done
    printf 'Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %s\r\n\r\n%s' "${#body}" "$body"
  } >&3
  cat <&3
  exec 3<&-
}
status_of() { head -n 1 | cut -d ' ' -f 2; }
json_text() { grep -o "\"$1\": *\"[^\"]*\"" | head -n 1 | sed 's/.*"\([^"]*\)"$/\1/'; }

demo_start_store
token="$(request POST /v1/desktop/token 'username=demo%40zentrova.example&password=zentrova-demo' | json_text access_token)"
[ -n "$token" ] || fail "the demo account could not sign in"
order="$(request POST /v1/user/orders "asset_id=$paid_asset" "Authorization: Bearer $token")"
order_id="$(json_text id <<<"$order")"
secret="$(json_text secret <<<"$order")"
[ "$(request POST "/v1/user/orders/$order_id/pay" '' "Authorization: Bearer $token" | status_of)" = 200 ] \
  || fail "card payment was not asked for"
paid="$(request POST "/inapp/checkout/$order_id/pay" "secret=$secret" "Origin: $demo_origin")"
grep -q '^Location: .*jc=1' <<<"$paid" || fail "the card page did not pay: $paid"
demo_stop_store

state="$build_dir/demo-profile/demo-store/state.json"
[ "$(stat -c %a "$state")" = 600 ] || fail "the demo store's state is not owner-only"
grep -q zentrova-demo "$state" && fail "the demo store's state holds a password"

demo_start_store
[ "$(request GET /v1/user '' "Authorization: Bearer $token" | status_of)" = 200 ] \
  || fail "a token of the first run is refused in the second"
request GET /v1/user/store '' "Authorization: Bearer $token" | grep -q "\"id\": *\"$paid_asset\"" \
  || fail "the asset paid in the first run is not owned in the second"
demo_stop_store

# A state that does not parse: the store says so, starts afresh and keeps the file aside.
echo '{"version": 1, "accounts":' >"$state"
demo_start_store
[ "$(request GET /v1/user '' "Authorization: Bearer $token" | status_of)" = 401 ] || fail "a lost state kept its token"
request POST /v1/desktop/token 'username=demo%40zentrova.example&password=zentrova-demo' | grep -q access_token \
  || fail "the demo account is missing after a fresh start"
demo_stop_store
grep -q "^\[demo store\] state: $state does not parse; starting afresh" "$demo_store_log" || fail "the log does not say it started afresh"
grep -q '"accounts":$' "$state.unreadable" || fail "the unreadable state was not kept aside"

# Deleting the profile starts the store afresh too.
rm -rf "$build_dir/demo-profile"
demo_prepare_profile
demo_start_store
[ "$(request GET /v1/user '' "Authorization: Bearer $token" | status_of)" = 401 ] || fail "a deleted profile kept the store's state"
demo_stop_store
echo "demo run: ok"
