#!/usr/bin/env bash
# Takes the README's picture of the client's window against the demo store: starts the demo store
# and the client (demo profile) on a virtual X server, waits for the client's window, saves the
# screen to docs/demo-window.png, then closes both. Needs a built checkout (scripts/setup.sh) and
# the Debian packages x11-utils and imagemagick.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_BUILD_DIR:-$here/build}"
picture="${1:-$here/docs/demo-window.png}"
window_wait_tries=600   # of 0.1 s each

if [ "${ZENTROVA_SCREENSHOT_INNER:-}" != "1" ]; then
  for tool in xwininfo import xvfb-run; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install -y x11-utils imagemagick xvfb" >&2; exit 1; }
  done
  exec env ZENTROVA_SCREENSHOT_INNER=1 xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$picture"
fi

source "$here/scripts/demo-store.sh"
client_pid=""
stop_all() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  demo_stop_store
}
trap stop_all EXIT

demo_prepare_profile
demo_start_store
demo_run "$build_dir/bin/Zentrova" &
client_pid=$!

tries=0
until xwininfo -root -children | grep -q '"Zentrova'; do
  if ! kill -0 "$client_pid" 2>/dev/null || [ "$tries" -ge "$window_wait_tries" ]; then
    echo "The client showed no window (the application shell may not be built yet)." >&2
    exit 1
  fi
  sleep 0.1
  tries=$((tries + 1))
done

# The window is up; the picture is taken once the catalogue's thumbnails have been served.
tries=0
until grep -q 'thumbnail.png 200' "$demo_store_log" || [ "$tries" -ge "$window_wait_tries" ]; do
  sleep 0.1
  tries=$((tries + 1))
done

mkdir -p "$(dirname "$picture")"
import -window root "$picture"
echo "Saved $picture"
