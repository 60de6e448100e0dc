#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer (clang, build-sanitize,
# ccache) and runs every test binary as CTest registers them (GUI folders under Xvfb), then replays
# every fuzz corpus input once (fuzz/, scripts/fuzz.sh). The build keeps the framework's assertions
# (ZENTROVA_FRAMEWORK_ASSERTIONS). Exits non-zero when a test fails or when any sanitizer report or
# failed framework assertion was written, also by a child process.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
reports="$build_dir/sanitizer-reports"
assertions="$build_dir/assertion-reports"
jobs="${ZENTROVA_JOBS:-$(nproc)}"

# Test binaries whose tests crash on purpose: the program's own fatal-signal handler is what they
# test, so the sanitizer's signal handling is switched off for them.
signal_tests='^test_platform$'
signal_options="handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"

"$here/scripts/install-packages.sh"

# --- configure and build ---
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
# The framework's core reads __DATE__ and __TIME__, which ccache otherwise never caches: that one
# file took 40 s of every fresh clone's build. Nothing in the program asks for its compilation date.
export CCACHE_SLOPPINESS=time_macros
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DZENTROVA_SANITIZE=ON -DZENTROVA_FUZZ=ON -DZENTROVA_FRAMEWORK_ASSERTIONS=ON
cmake --build "$build_dir" -j "$jobs"

# --- run the tests ---
# Every report goes to a file of its own (log_path adds the process id), so that a report of a child
# process fails the run as surely as one of a test binary. Leak checking is off: the framework, GTK
# and fontconfig keep their process-wide state until exit and never free it.
rm -rf "$reports" "$assertions"
mkdir -p "$reports" "$assertions"
asan_options="log_path=$reports/asan:detect_leaks=0:strict_string_checks=1:check_initialization_order=1"
ubsan_options="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:suppressions=$here/scripts/ubsan.supp"
# Each process that fails a framework assertion writes it to a file of its own, as the sanitizers do;
# the framework's own faults, each with its reason, are listed in scripts/framework-assertions.supp,
# which the build reads.
export ZENTROVA_ASSERTION_REPORTS="$assertions"

status=0
cd "$build_dir"
ASAN_OPTIONS="$asan_options" UBSAN_OPTIONS="$ubsan_options" \
  ctest --output-on-failure --timeout 900 -j "$jobs" -E "$signal_tests" || status=1
ASAN_OPTIONS="$asan_options:$signal_options" UBSAN_OPTIONS="$ubsan_options:$signal_options" \
  ctest --output-on-failure --timeout 900 -j "$jobs" -R "$signal_tests" || status=1

# --- further checks go here; each sets status=1 when it fails ---

# Every input of the fuzz corpora once, deterministically: the seeds and the inputs that once
# crashed or hung a reader.
ZENTROVA_FUZZ_BUILD_DIR="$build_dir" "$here/scripts/fuzz.sh" --replay --prebuilt --parallel "$jobs" || status=1

# Prints every report in a folder and fails the run when there is one.
show_reports() {
  local folder="$1" title="$2" report
  compgen -G "$folder/*" > /dev/null || return 0
  echo "$title:" >&2
  for report in "$folder"/*; do
    echo "=== $report" >&2
    cat "$report" >&2
  done
  status=1
}
show_reports "$reports" "Sanitizer reports"
show_reports "$assertions" "Failed framework assertions"

exit "$status"
