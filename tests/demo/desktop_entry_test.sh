#!/usr/bin/env bash
# Checks the desktop-entry step of scripts/start.sh (scripts/desktop-entry.sh): the entry and its
# launcher land in the user's data folder, the desktop's tools are asked to register it where they
# exist, and neither missing nor failing tools nor an unusable folder stop the start. Then checkouts
# in folders with every character a path may hold start their program with the link through both
# readers of the entry: the desktop's own launcher (GLib's gio) and xdg-open outside a desktop
# session. Last, xdg-open in such a session opens links in the built client against the demo store:
# the first starts it, the next reaches it while it runs. Everything lives in a temporary folder; the
# registering tools are stand-ins that only note how they were called, except where xdg-open must
# find the entry. Runs on an X display (the client's).
set -euo pipefail

here="$1"            # the checkout
program="$2"         # the built client
store_program="$3"   # the built ZentrovaDemoStore
wait_ms="$4"         # how long a program that a link started may take to answer

template="$here/app/desktop/zentrova.desktop.in"
scratch="$(mktemp -d)"
first_open=""
client_pid=""
build_dir="$scratch/demo-build"
source "$here/scripts/demo-store.sh"
cleanup() {
  # A client that a link started runs as xdg-open's child.
  [ -z "$first_open" ] || client_pid="${client_pid:-$(pgrep -P "$first_open" || true)}"
  [ -z "$client_pid" ] || kill "$client_pid" 2>/dev/null || true
  demo_stop_store
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$here/scripts/desktop-entry.sh"

# Waits until the command succeeds, at most wait_ms.
wait_for() {
  local deadline=$((SECONDS + wait_ms / 1000))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Stand-ins for the desktop's tools: one set that notes its calls, one that fails, and a PATH with
# only what the step itself needs.
make_tools() {
  local folder="$1" status="$2"
  mkdir -p "$folder"
  for tool in update-desktop-database xdg-mime; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit %s\n' "$tool" "$scratch" "$status" >"$folder/$tool"
    chmod +x "$folder/$tool"
  done
}
make_tools "$scratch/tools" 0
make_tools "$scratch/failing-tools" 1
mkdir -p "$scratch/bare"
for tool in mkdir cat chmod mv; do
  ln -s "$(command -v "$tool")" "$scratch/bare/$tool"
done

installed="$scratch/data/applications/zentrova.desktop"
launcher="$scratch/data/zentrova/open-link"
XDG_DATA_HOME="$scratch/data" PATH="$scratch/tools:$PATH" install_desktop_entry "$template" "$program"
grep -qx "Exec=$launcher %u" "$installed" || fail "the entry does not run the launcher with the link"
grep -qx 'MimeType=x-scheme-handler/zentrova;' "$installed" || fail "the entry does not claim zentrova:// links"
[ -x "$launcher" ] || fail "no launcher at $launcher"
grep -qx "exec '$program' \"\$@\"" "$launcher" || fail "the launcher does not run the built program"
grep -qx "update-desktop-database $scratch/data/applications" "$scratch/calls" || fail "the desktop database was not updated"
grep -qx 'xdg-mime default zentrova.desktop x-scheme-handler/zentrova' "$scratch/calls" || fail "the link handler was not set"

# Without XDG_DATA_HOME the user's ~/.local/share holds both; without the tools nothing else happens.
rm "$scratch/calls"
(unset XDG_DATA_HOME; HOME="$scratch/home" PATH="$scratch/bare" install_desktop_entry "$template" "$program") \
  || fail "the step failed without the desktop's tools"
grep -qx "Exec=$scratch/home/.local/share/zentrova/open-link %u" "$scratch/home/.local/share/applications/zentrova.desktop" \
  || fail "not installed into ~/.local/share"
[ ! -e "$scratch/calls" ] || fail "a tool ran that is not on the PATH"

# Failing tools and a folder that cannot be made only cost the registration.
XDG_DATA_HOME="$scratch/data" PATH="$scratch/failing-tools:$PATH" install_desktop_entry "$template" "$program" \
  || fail "a failing tool stopped the start"
touch "$scratch/not-a-folder"
XDG_DATA_HOME="$scratch/not-a-folder" install_desktop_entry "$template" "$program" 2>"$scratch/error" \
  || fail "an unusable applications folder stopped the start"
grep -q 'Could not install the desktop entry' "$scratch/error" || fail "no word about the entry that could not be installed"

# A data folder whose path the entry could name only in quotes registers nothing, says so, and the
# start goes on.
for name in "with space" "it's" "100%done"; do
  XDG_DATA_HOME="$scratch/$name" PATH="$scratch/tools:$PATH" install_desktop_entry "$template" "$program" 2>"$scratch/error" \
    || fail "a data folder named $name stopped the start"
  grep -q 'zentrova:// links will not open the client' "$scratch/error" || fail "no word about the data folder named $name"
  [ ! -e "$scratch/$name/applications/zentrova.desktop" ] || fail "an entry was installed for a data folder named $name"
done

# The session of a browser under a plain window manager: no desktop session that xdg-open knows
# (so it reads the entry itself), no session bus, and the user's folders under $1; xdg-open prints
# the road it took. It changes the shell's own environment: each checkout's case enters it in a
# subshell, the client's part at the end for the rest of the run.
enter_plain_session() {
  unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION \
        KDE_SESSION_VERSION MATE_DESKTOP_SESSION_ID LXQT_SESSION_CONFIG DESKTOP BROWSER
  export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_DATA_HOME="$1/home/.local/share" \
         XDG_CACHE_HOME="$1/home/.cache" XDG_RUNTIME_DIR="$1/runtime" \
         DBUS_SESSION_BUS_ADDRESS="unix:path=$1/no-session-bus" XDG_UTILS_DEBUG_LEVEL=2
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

took_generic_road() { grep -qx 'Selected DE generic' "$1" || fail "xdg-open took another road: $(cat "$1")"; }

# Checkouts under folders whose names hold what the entry must carry through to the program: each
# reader must start the program there, with the link as its one argument, and never run anything
# else.
link="zentrova://assets/kaleido-bloom-1001"
names=(
  "a=b"
  "100%done"
  "it's"
  "\"quoted\""
  "\$HOME"
  "\`date\`"
  "back\\slash"
  "with space"
  "tab	tab"
  "-leading-dash"
  "all: a=b 100%done it's \"quoted\" \$HOME \`date\` back\\slash	tab"
)
for index in "${!names[@]}"; do
  awkward="$scratch/checkout-$index/${names[$index]}"
  launched="$scratch/launched-$index"
  mkdir -p "$awkward/bin"
  # Written beside and renamed into place: the file appears complete or not at all.
  printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" >"%s.part"\nmv "%s.part" "%s"\n' "$launched" "$launched" "$launched" \
    >"$awkward/bin/Zentrova"
  chmod +x "$awkward/bin/Zentrova"
  expected="$awkward/bin/Zentrova"$'\n'"$link"
  started_as_expected() { [ "$(cat "$launched" 2>/dev/null)" = "$expected" ]; }

  (
    enter_plain_session "$scratch/user-$index"
    install_desktop_entry "$template" "$awkward/bin/Zentrova"
    entry="$XDG_DATA_HOME/applications/zentrova.desktop"

    gio launch "$entry" "$link" || fail "the desktop's launcher refused the entry for a checkout in $awkward"
    wait_for started_as_expected || fail "the desktop's launcher did not start the program in $awkward with the link"

    rm "$launched"
    xdg-open "$link" 2>"$scratch/road-$index" || fail "xdg-open failed for a checkout in $awkward: $(cat "$scratch/road-$index")"
    took_generic_road "$scratch/road-$index"
    wait_for started_as_expected || fail "xdg-open did not start the program in $awkward with the link"
  )
done

# The built client in a plain session, signed in to the demo store as an earlier run leaves it (no
# asset's page opens in front of the sign-in wizard). The first link starts it (xdg-open then waits
# for it, as for any program it starts); the next one, while it runs, reaches it and ends. Each link
# opens its asset's page, which asks the store for the asset's ratings.
mkdir -p "$build_dir/bin"
ln -s "$store_program" "$build_dir/bin/ZentrovaDemoStore"
demo_prepare_profile
demo_start_store >/dev/null
exec 3<>"/dev/tcp/127.0.0.1/${demo_origin##*:}"
body='username=demo%40zentrova.example&password=zentrova-demo'
printf 'POST /v1/desktop/token HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %s\r\n\r\n%s' \
  "${#body}" "$body" >&3
token="$(grep -o '"access_token": *"[^"]*"' <&3 | sed 's/.*"\([^"]*\)"$/\1/')"
exec 3<&-
[ -n "$token" ] || fail "the demo account could not sign in"

user="$scratch/client-user"
settings="$user/home/.config/Zentrova/Zentrova"
mkdir -p "${settings%/*}"
cat >"$settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="token" val="$token"/>
  <VALUE name="expires_at" val="$((($(date +%s) + 86400) * 1000))"/>
  <VALUE name="email" val="demo@zentrova.example"/>
</PROPERTIES>
SETTINGS
client_log="$user/home/.config/Zentrova/logs/Zentrova.log"
store_asked_for_ratings_of() { grep -qx "\[demo store\] GET /v1/assets/$1/ratings 200" "$demo_store_log"; }
client_logged() { grep -qF "$1" "$client_log" 2>/dev/null; }

enter_plain_session "$user"
export ZENTROVA_API_URL="$demo_origin" ZENTROVA_PAGES_URL="$demo_origin" ZENTROVA_WEB_URL="$demo_origin" \
       ZENTROVA_ANALYTICS_URL="$demo_origin/batch" ZENTROVA_CRASH_DSN=
install_desktop_entry "$template" "$program"

xdg-open "zentrova://assets/kaleido-bloom-1001" 2>"$scratch/first-road" &
first_open=$!
first_link_answered() {
  client_logged "Initialize, command=zentrova://assets/kaleido-bloom-1001" || ! kill -0 "$first_open" 2>/dev/null
}
wait_for first_link_answered && client_logged "Initialize, command=zentrova://assets/kaleido-bloom-1001" \
  || fail "the link started no client: $(cat "$scratch/first-road")"
client_pid="$(pgrep -P "$first_open")" || fail "the client is no child of xdg-open"
wait_for store_asked_for_ratings_of 1001 || fail "the client that the link started did not open its asset"
took_generic_road "$scratch/first-road"

xdg-open "zentrova://assets/glitch-weave-1002" 2>"$scratch/second-road" \
  || fail "the link did not reach the running client: $(cat "$scratch/second-road")"
took_generic_road "$scratch/second-road"
wait_for client_logged "Anoher instance started, command=zentrova://assets/glitch-weave-1002" \
  || fail "the running client did not get the link"
wait_for store_asked_for_ratings_of 1002 || fail "the running client did not open the linked asset"
[ "$(grep -c 'Initialize, command=' "$client_log")" = 1 ] || fail "the second link started another client"

kill -TERM "$client_pid"
wait "$first_open" || fail "the client that the link started did not end cleanly"
client_pid=""
echo "desktop entry: ok"
