#!/usr/bin/env bash
# Takes the README's picture of the client's window against the demo store: starts the demo store
# and the client on a virtual X server, signed in as the demo account in a throwaway profile (the
# demo profile of scripts/start.sh stays as it is), waits for the front page's pictures, saves the
# client's window to docs/demo-window.png, then closes both. Needs a built checkout
# (scripts/setup.sh) and the Debian packages x11-utils and imagemagick.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_BUILD_DIR:-$here/build}"
picture="${1:-$here/docs/demo-window.png}"
window_wait_tries=600   # of 0.1 s each
front_page_pictures=5
picture_width=840       # pixels; the window is 1050 wide
picture_colours=128     # keeps the file small; the pages are flat colours and gradients

if [ "${ZENTROVA_SCREENSHOT_INNER:-}" != "1" ]; then
  for tool in xwininfo import xvfb-run; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install -y x11-utils imagemagick xvfb" >&2; exit 1; }
  done
  exec env ZENTROVA_SCREENSHOT_INNER=1 xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$picture"
fi

source "$here/scripts/demo-store.sh"
demo_profile="$(mktemp -d)"
client_pid=""
stop_all() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  demo_stop_store
  rm -rf "$demo_profile"
}
trap stop_all EXIT

# Signs in as the demo account and leaves the sign-in in the profile's settings file, as the client
# keeps it when no keyring answers.
sign_in() {
  local body="username=demo%40zentrova.example&password=zentrova-demo" reply token
  exec 3<>"/dev/tcp/127.0.0.1/${demo_origin##*:}"
  printf 'POST /v1/desktop/token HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %s\r\n\r\n%s' \
    "${#body}" "$body" >&3
  reply="$(cat <&3)"
  exec 3<&-
  token="$(grep -o '"access_token": *"[^"]*"' <<<"$reply" | sed 's/.*"\([^"]*\)"$/\1/')"
  [ -n "$token" ] || { echo "The demo store refused the demo account." >&2; return 1; }

  local data="$demo_profile/.config/Zentrova"
  mkdir -p -m 700 "$data"
  cat >"$data/Zentrova" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="token" val="$token"/>
  <VALUE name="expires_at" val="$(( ($(date +%s) + 3600) * 1000 ))"/>
  <VALUE name="email" val="demo@zentrova.example"/>
</PROPERTIES>
SETTINGS
}

demo_prepare_profile
demo_start_store
sign_in
demo_run "$build_dir/bin/Zentrova" &
client_pid=$!

# The client's largest window: it replaces smaller ones while it starts.
client_window() {
  xwininfo -root -children | awk '/"Zentrova"/ { split ($(NF - 1), size, /[x+]/); area = size[1] * size[2];
                                                if (area > largest) { largest = area; id = $1 } }
                                  END { print id }'
}

tries=0
until [ -n "$(client_window)" ]; do
  if ! kill -0 "$client_pid" 2>/dev/null || [ "$tries" -ge "$window_wait_tries" ]; then
    echo "The client showed no window (the application shell may not be built yet)." >&2
    exit 1
  fi
  sleep 0.1
  tries=$((tries + 1))
done

# The window is up; the picture is taken once the front page's pictures have been served and drawn.
tries=0
until [ "$(grep -c 'frontpage/[0-9]*\.jpg 200' "$demo_store_log")" -ge "$front_page_pictures" ] || [ "$tries" -ge "$window_wait_tries" ]; do
  sleep 0.1
  tries=$((tries + 1))
done
sleep 1

mkdir -p "$(dirname "$picture")"
import -window "$(client_window)" -resize "$picture_width" -dither None -colors "$picture_colours" "$picture"
echo "Saved $picture"
