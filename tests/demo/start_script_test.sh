#!/usr/bin/env bash
# Checks what scripts/start.sh installs, builds and starts, and that scripts/test.sh still builds
# everything. CMake, ctest, dpkg-query, apt-get and the desktop's tools are stand-ins that note how
# they were called; the client is a stand-in that reports its arguments and environment; the demo
# store is the built one. Everything lives in a temporary folder.
set -euo pipefail

here="$(cd "$1" && pwd)"   # the checkout, as the scripts name it
store_program="$2"         # the built ZentrovaDemoStore

scratch="$(mktemp -d)"
build_dir="$scratch/build"
source "$here/scripts/demo-store.sh"
trap 'demo_stop_store; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tools="$scratch/tools"
mkdir -p "$build_dir/bin" "$tools"

printf '#!/bin/sh\necho "ctest $*" >>"%s/calls"\n' "$scratch" >"$tools/ctest"
# A configure (cmake -S SOURCE -B BUILD -G GENERATOR -DNAME=VALUE...) leaves what CMake's does: a
# build.ninja, and a cache that holds the source, the generator and each setting.
cat >"$tools/cmake" <<TOOL
#!/bin/sh
echo "cmake \$*" >>"$scratch/calls"
[ "\$1" = -S ] || exit 0
source="\$2" build="\$4" generator="\$6"
shift 6
touch "\$build/build.ninja"
{
  echo "CMAKE_HOME_DIRECTORY:INTERNAL=\$source"
  echo "CMAKE_GENERATOR:INTERNAL=\$generator"
  for setting; do setting="\${setting#-D}"; echo "\${setting%%=*}:UNINITIALIZED=\${setting#*=}"; done
} >"\$build/CMakeCache.txt"
TOOL
# Answers as dpkg-query -W -f='${db:Status-Status} ${Package}\n' does: every package is installed
# but two, one known to dpkg (only its configuration files are left) and one it does not know.
cat >"$tools/dpkg-query" <<TOOL
#!/bin/sh
echo "dpkg-query \$*" >>"$scratch/calls"
status=0
for p; do
  case "\$p" in
    -*) ;;
    libarchive-tools) echo "config-files \$p" ;;
    unzip) echo "dpkg-query: no packages found matching \$p" >&2; status=1 ;;
    *) echo "installed \$p" ;;
  esac
done
exit \$status
TOOL
printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\n' "$scratch" >"$tools/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$tools/sudo"
printf '#!/bin/sh\n' >"$tools/update-desktop-database"
printf '#!/bin/sh\n' >"$tools/xdg-mime"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/client-args"\nenv >"%s/client-env"\n' "$scratch" "$scratch" >"$build_dir/bin/Zentrova"
chmod +x "$tools"/* "$build_dir/bin/Zentrova"
ln -s "$store_program" "$build_dir/bin/ZentrovaDemoStore"

run() {
  env -u ZENTROVA_API_URL PATH="$tools:$PATH" ZENTROVA_BUILD_DIR="$build_dir" XDG_DATA_HOME="$scratch/data" \
      "$@" >"$scratch/output" 2>&1 || fail "$* failed: $(cat "$scratch/output")"
}
builds() { grep -c -- ' --build ' "$scratch/calls" || true; }
count() { grep -c "^$1 " "$scratch/calls" || true; }
configures() { grep -c '^cmake -S ' "$scratch/calls" || true; }

# A demo run builds the client, its crash handler and the demo store, and no test or benchmark.
link="zentrova://assets/kaleido-bloom-1001"
run bash "$here/scripts/start.sh" "$link"
grep -qx "cmake --build $build_dir --target Zentrova ZentrovaCrashHandler ZentrovaDemoStore" "$scratch/calls" \
  || fail "a demo start built: $(grep -- ' --build ' "$scratch/calls")"
[ "$(builds)" = 1 ] || fail "a demo start built more than once"
# The build folder lacked its configuration: it is configured as the scripts want it.
grep -qx "cmake -S $here -B $build_dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache" \
  "$scratch/calls" || fail "a start in an empty build folder configured: $(grep '^cmake -S ' "$scratch/calls")"
# One query for every package, and only what is not installed is installed.
[ "$(count dpkg-query)" = 1 ] || fail "the package check asked dpkg $(count dpkg-query) times"
grep -qx 'apt-get install -y -qq --no-install-recommends libarchive-tools unzip' "$scratch/calls" \
  || fail "the start installed: $(grep '^apt-get install' "$scratch/calls")"
grep -q '^ZENTROVA_API_URL=http://127\.0\.0\.1:[0-9]*$' "$scratch/client-env" || fail "the client did not run against the demo store"
[ "$(cat "$scratch/client-args")" = "$link" ] || fail "the client did not get the start's arguments"
# The start registered the built client for links in the user's own data folder.
rm "$scratch/client-args"
grep -qx "Exec=$scratch/data/zentrova/open-link %u" "$scratch/data/applications/zentrova.desktop" \
  || fail "the start installed no desktop entry for its launcher"
"$scratch/data/zentrova/open-link" "$link" && [ "$(cat "$scratch/client-args")" = "$link" ] \
  || fail "the start's launcher does not run the built client with the link"

# A link while a demo runs: its store keeps the profile's state, so the start's own store ends
# without touching it, and the client (which hands the link to the running one) goes to that store.
state_folder="$(dirname "$(demo_store_state)")"
mkdir -p "$state_folder"
echo '{"version": 1, "accounts": {"list": [], "tokens": []}, "orders": {"list": [], "next_id": 5001}}' >"$(demo_store_state)"
demo_start_store >/dev/null
stores_before="$(grep -c '^\[demo store\] port ' "$demo_store_log")"
folder_before="$(ls -l --time-style=full-iso "$state_folder")"
run bash "$here/scripts/start.sh" "$link"
[ "$(cat "$scratch/client-args")" = "$link" ] || fail "the client did not get the link while a demo runs"
grep -qx "ZENTROVA_API_URL=$demo_origin" "$scratch/client-env" || fail "the client did not go to the running demo store"
[ "$(grep -c '^\[demo store\] port ' "$demo_store_log")" = "$stores_before" ] || fail "a second demo store served"
grep -q "kept by another demo store at $demo_origin; ending without touching it$" "$demo_store_log" \
  || fail "the start's own store did not say why it ended: $(tail -n 3 "$demo_store_log")"
[ "$(ls -l --time-style=full-iso "$state_folder")" = "$folder_before" ] || fail "the demo store's folder changed"
kill -0 "$demo_store_pid" || fail "the start stopped the running demo store"
demo_stop_store

# Against another store only the client and its crash handler are built.
rm "$scratch/calls"
run env ZENTROVA_API_URL=https://store.example bash "$here/scripts/start.sh"
grep -qx "cmake --build $build_dir --target Zentrova ZentrovaCrashHandler" "$scratch/calls" \
  || fail "a start against another store built: $(grep -- ' --build ' "$scratch/calls")"
grep -qx 'ZENTROVA_API_URL=https://store.example' "$scratch/client-env" || fail "the client did not run against the given store"
[ "$(configures)" = 0 ] || fail "a start in a configured build folder configured again"

# The test command still builds everything, then runs the tests.
rm "$scratch/calls"
run bash "$here/scripts/test.sh"
grep -qx "cmake --build $build_dir" "$scratch/calls" || fail "the test command did not build everything"
grep -q '^ctest ' "$scratch/calls" || fail "the test command ran no tests"
[ "$(configures)" = 0 ] || fail "the test command configured a configured build folder again"

# A build folder configured otherwise is configured again (another build type, no compiler cache,
# another generator, another checkout's), and so is one whose configuration is gone.
cache="$build_dir/CMakeCache.txt"
for change in "CMAKE_BUILD_TYPE:STRING=Debug" "CMAKE_CXX_COMPILER_LAUNCHER:STRING=" \
              "CMAKE_GENERATOR:INTERNAL=Unix Makefiles" "CMAKE_HOME_DIRECTORY:INTERNAL=$scratch" \
              "no cache" "no build.ninja"; do
  case "$change" in
    "no cache") rm "$cache" ;;
    "no build.ninja") rm "$build_dir/build.ninja" ;;
    *) sed -i "s#^${change%%:*}:.*#$change#" "$cache" ;;
  esac
  rm "$scratch/calls"
  run bash "$here/scripts/test.sh"
  [ "$(configures)" = 1 ] || fail "the test command did not configure a build folder with $change"
done
echo "start script: ok"
