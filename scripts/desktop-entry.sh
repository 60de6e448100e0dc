# Sourced by start.sh (not run): registers the built program with the desktop for zentrova:// links.
#
# The entry goes into the real user's applications folder, also when the client itself runs in the
# throwaway demo profile: a browser or xdg-open looks for link handlers in the user's own session,
# never in the demo HOME. A link opened that way starts build/bin/Zentrova in the user's own profile.
# The desktop's database and the scheme's default handler are updated only where their tools exist;
# neither their absence nor their failure stops the start.
#
# Two readers run the entry's Exec line, and they agree only on words that need no quoting: a desktop
# session's launcher (GLib's) reads the Desktop Entry rules' quotes and escapes, while xdg-open
# without a desktop session splits the line at blanks itself and passes quotes on as part of a word.
# The checkout may lie in a folder with any character in its name, so the line names a launcher of
# our own at a fixed path in the user's data folder instead, which runs the built program; the
# program's path is written only into the launcher, quoted by the shell's rules.

# A path that both readers take as the one word it is: absolute, and with none of the characters
# that the Desktop Entry rules reserve, no percent sign (a field code), no glob bracket and no
# control character.
is_plain_exec_path() {
  [[ "$1" == /* && "$1" != *[[:space:][:cntrl:]\"\'\\\<\>~\|\&\;\$\*\?#\(\)\`%\[\]]* ]]
}

# Writes the file from standard input beside its place and renames it there, so that a link opened
# meanwhile finds the old file or the new one, never half of one.
write_whole_file() {
  local file="$1" mode="$2"
  cat >"$file.part" && chmod "$mode" "$file.part" && mv -f "$file.part" "$file"
}

# Installs the entry made from the template $1 (app/desktop/zentrova.desktop.in) for the built
# program $2, with its launcher.
install_desktop_entry() {
  local template="$1" program="$2"
  local data="${XDG_DATA_HOME:-$HOME/.local/share}"
  local applications="$data/applications"
  local launcher="$data/zentrova/open-link"

  if ! is_plain_exec_path "$launcher"; then
    echo "zentrova:// links will not open the client: a desktop entry cannot name $launcher without quotes, which not every desktop reads." >&2
    return 0
  fi

  local quoted_program="'${program//\'/\'\\\'\'}'"
  local entry

  if ! entry="$(<"$template")" || ! mkdir -p "$applications" "${launcher%/*}" \
      || ! printf '#!/bin/sh\nexec %s "$@"\n' "$quoted_program" | write_whole_file "$launcher" 755 \
      || ! printf '%s\n' "${entry//@ZENTROVA_LAUNCHER@/"$launcher"}" | write_whole_file "$applications/zentrova.desktop" 644; then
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
