#!/usr/bin/env bash
# Checks the desktop-entry step of scripts/start.sh (scripts/desktop-entry.sh): the built entry lands
# in the user's applications folder, the desktop's tools are asked to register it where they exist,
# and neither missing nor failing tools nor an unusable folder stop the start. Then entries written
# for checkouts in folders with every character the entry must carry through start their program
# with the link when the desktop's own launcher (GLib's gio) opens them. Everything lives in a temporary folder;
# the registering tools are stand-ins that only note how they were called.
set -euo pipefail

here="$1"      # the checkout
entry="$2"     # the built zentrova.desktop
program="$3"   # the built program
cmake_command="$4"
wait_ms="$5"   # how long a program the launcher started may take to answer

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$here/scripts/desktop-entry.sh"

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
ln -s "$(command -v mkdir)" "$scratch/bare/mkdir"
ln -s "$(command -v cp)" "$scratch/bare/cp"

installed="$scratch/data/applications/zentrova.desktop"
XDG_DATA_HOME="$scratch/data" PATH="$scratch/tools:$PATH" install_desktop_entry "$entry"
cmp -s "$entry" "$installed" || fail "the built entry was not installed into \$XDG_DATA_HOME/applications"
grep -qx "Exec=nice -n 0 \"$program\" %u" "$installed" || fail "the entry does not start the built program with the link"
grep -qx 'MimeType=x-scheme-handler/zentrova;' "$installed" || fail "the entry does not claim zentrova:// links"
grep -qx "update-desktop-database $scratch/data/applications" "$scratch/calls" || fail "the desktop database was not updated"
grep -qx 'xdg-mime default zentrova.desktop x-scheme-handler/zentrova' "$scratch/calls" || fail "the link handler was not set"

# Without XDG_DATA_HOME the user's ~/.local/share holds it; without the tools nothing else happens.
rm "$scratch/calls"
(unset XDG_DATA_HOME; HOME="$scratch/home" PATH="$scratch/bare" install_desktop_entry "$entry") \
  || fail "the step failed without the desktop's tools"
cmp -s "$entry" "$scratch/home/.local/share/applications/zentrova.desktop" || fail "not installed into ~/.local/share/applications"
[ ! -e "$scratch/calls" ] || fail "a tool ran that is not on the PATH"

# Failing tools and a folder that cannot be made only cost the registration.
XDG_DATA_HOME="$scratch/data" PATH="$scratch/failing-tools:$PATH" install_desktop_entry "$entry" \
  || fail "a failing tool stopped the start"
touch "$scratch/not-a-folder"
XDG_DATA_HOME="$scratch/not-a-folder" install_desktop_entry "$entry" 2>"$scratch/error" \
  || fail "an unusable applications folder stopped the start"
grep -q 'Could not install the desktop entry' "$scratch/error" || fail "no word about the entry that could not be installed"

# Checkouts under folders whose names hold what the entry must carry through to the program: the
# desktop's launcher must start the program there, with the link as its one argument, and never run
# anything else (env, say, would take "a=b" for a variable and run the link itself).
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
  "$cmake_command" -DPROGRAM="$awkward/bin/Zentrova" -DOUTPUT="$scratch/awkward-$index.desktop" -P "$here/cmake/ZentrovaDesktopEntry.cmake"
  XDG_DATA_HOME="$scratch/awkward-data-$index" PATH="$scratch/tools:$PATH" install_desktop_entry "$scratch/awkward-$index.desktop"
  gio launch "$scratch/awkward-data-$index/applications/zentrova.desktop" "$link" \
    || fail "the launcher refused the entry for a checkout in $awkward"
  deadline=$((SECONDS + wait_ms / 1000))
  until [ -e "$launched" ] || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.1
  done
  [ "$(cat "$launched" 2>/dev/null)" = "$awkward/bin/Zentrova"$'\n'"$link" ] \
    || fail "the entry did not start the program in $awkward with the link"
done
echo "desktop entry: ok"
