# Shared by start.sh and screenshot.sh (sourced, not run): the demo profile, the demo store and the
# environment that points the client at it. Expects $here (the checkout) and $build_dir.

demo_profile="$build_dir/demo-profile"
demo_store_log="$build_dir/demo-store.log"
demo_store_pid=""
demo_origin=""

# The client's HOME for the demo: holds its data folder, settings and a demo "Resolume Arena 7"
# (Documents/Resolume Arena/Preferences/config.xml) so that installs have a host to go to. Files
# already there are kept, so the demo profile remembers sign-in and installs between runs.
demo_prepare_profile() {
  mkdir -p "$demo_profile"
  chmod 700 "$demo_profile"
  cp -R -n "$here/demo/profile/." "$demo_profile/"
}

# The demo store's own folder in the demo profile: its accounts, tokens, orders and ownership, kept
# from one run to the next, so the client's saved sign-in still holds there. Deleting the profile
# starts both afresh.
demo_store_state() {
  echo "$demo_profile/demo-store/state.json"
}

# Starts the demo store on a free port of 127.0.0.1 and waits until it answers. Its output is
# appended to the log, so the log keeps earlier runs; the port is read from this run's part of it,
# from the line the store marks as its own (a debug build of the framework writes a banner first).
# One store keeps the profile's state at a time: while another one does (the client of an earlier
# start runs against it), the new store ends at once, naming that one, and the client goes to it.
demo_start_store() {
  local log_start
  log_start="$(stat -c %s "$demo_store_log" 2>/dev/null || echo 0)"
  "$build_dir/bin/ZentrovaDemoStore" --port 0 --state "$(demo_store_state)" >>"$demo_store_log" 2>&1 &
  demo_store_pid=$!

  local lines port="" kept="" ended="" tries=0
  while :; do
    # Asked before its lines are read, so that the last line of a store that ended is never missed.
    kill -0 "$demo_store_pid" 2>/dev/null || ended=1
    lines="$(tail -c +"$((log_start + 1))" "$demo_store_log" 2>/dev/null || true)"
    port="$(sed -n 's/^\[demo store\] port \([0-9]\+\)$/\1/p; T; q' <<<"$lines")"
    kept="$(sed -n 's/^\[demo store\] state: .* is kept by another demo store at http:\/\/127\.0\.0\.1:\([0-9]\+\); [^;]*$/\1/p; T; q' <<<"$lines")"
    [ -z "$port$kept" ] || break
    if [ -n "$ended" ] || [ "$tries" -ge 300 ]; then
      echo "The demo store did not start; see $demo_store_log" >&2
      return 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done

  if [ -n "$kept" ]; then
    wait "$demo_store_pid" || true
    demo_store_pid=""
    port="$kept"
  fi

  demo_origin="http://127.0.0.1:$port"
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  if ! grep -q "Demo store" <&3; then
    exec 3<&-
    echo "The demo store at $demo_origin does not answer; see $demo_store_log" >&2
    return 1
  fi
  exec 3<&-
  if [ -n "$kept" ]; then
    echo "The demo store of this profile already runs at $demo_origin; the client goes to that one (log: $demo_store_log)"
  else
    echo "Demo store at $demo_origin (log: $demo_store_log)"
  fi
}

demo_stop_store() {
  if [ -n "$demo_store_pid" ]; then
    kill "$demo_store_pid" 2>/dev/null || true
    wait "$demo_store_pid" 2>/dev/null || true
    demo_store_pid=""
  fi
}

# Runs a command with the client's demo environment: the demo profile as HOME and XDG folders,
# every service address at the demo store (analytics too, so nothing leaves the machine), no crash
# reports, and a private session bus, so the token never reaches the user's own desktop keyring.
# The user's X authority stays: with XAUTHORITY unset, X reads it from the real HOME's .Xauthority,
# which the demo HOME does not have.
demo_run() {
  env HOME="$demo_profile" XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" \
      XDG_CONFIG_HOME="$demo_profile/.config" XDG_DATA_HOME="$demo_profile/.local/share" \
      XDG_CACHE_HOME="$demo_profile/.cache" \
      ZENTROVA_API_URL="$demo_origin" ZENTROVA_PAGES_URL="$demo_origin" ZENTROVA_WEB_URL="$demo_origin" \
      ZENTROVA_ANALYTICS_URL="$demo_origin/batch" ZENTROVA_CRASH_DSN= \
      dbus-run-session -- "$@"
}
