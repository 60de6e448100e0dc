# Sourced by start.sh (not run): registers the built program with the desktop for zentrova:// links.
#
# The entry goes into the real user's applications folder, also when the client itself runs in the
# throwaway demo profile: a browser or xdg-open looks for link handlers in the user's own session,
# never in the demo HOME. A link opened that way starts build/bin/Zentrova in the user's own profile.
# The desktop's database and the scheme's default handler are updated only where their tools exist;
# neither their absence nor their failure stops the start.

# Installs the desktop entry from $1 (the built zentrova.desktop).
install_desktop_entry() {
  local entry="$1"
  local applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"

  if ! mkdir -p "$applications" || ! cp "$entry" "$applications/zentrova.desktop"; then
    echo "Could not install the desktop entry into $applications; zentrova:// links will not open the client." >&2
    return 0
  fi

  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$applications" >/dev/null 2>&1 || true
  fi

  if command -v xdg-mime >/dev/null; then
    xdg-mime default zentrova.desktop x-scheme-handler/zentrova >/dev/null 2>&1 || true
  fi
}
