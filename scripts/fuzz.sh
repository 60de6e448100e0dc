#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz, then either explores or replays.
#
#   scripts/fuzz.sh [--time SECONDS] [--parallel N] [TARGET...]   explore each target (default 60 s,
#                                                                  4 targets at a time); findings go
#                                                                  to fuzz/findings/TARGET
#   scripts/fuzz.sh --replay [TARGET...]                           run every input of fuzz/corpus once
#                                                                  (deterministic, no exploration);
#                                                                  fails on any report
#   --prebuilt                                                     use the targets already built in
#                                                                  ZENTROVA_FUZZ_BUILD_DIR
#
# The targets are configured as scripts/sanitize.sh configures its build (ZENTROVA_SANITIZE, with
# the framework's suppressions), plus ZENTROVA_FUZZ.
# Exploration grows a working corpus in build-fuzz/corpus; the seeds and regression inputs that
# belong to the project stay in fuzz/corpus.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_FUZZ_BUILD_DIR:-$here/build-fuzz}"
mode=explore
build=yes
seconds=60
parallel=4
targets=()

while [ $# -gt 0 ]; do
  case "$1" in
    --replay) mode=replay ;;
    --prebuilt) build=no ;;
    --time) seconds="$2"; shift ;;
    --parallel) parallel="$2"; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

if [ "${#targets[@]}" -eq 0 ]; then
  for folder in "$here"/fuzz/corpus/*/; do
    targets+=("$(basename "$folder")")
  done
fi

if [ "$build" = yes ]; then
  export CCACHE_BASEDIR="$here"
  export CCACHE_NOHASHDIR=1
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DZENTROVA_SANITIZE=ON -DZENTROVA_FUZZ=ON -DZENTROVA_FRAMEWORK_ASSERTIONS=ON >/dev/null
  cmake --build "$build_dir" --target fuzzers -j "${ZENTROVA_JOBS:-4}"
fi

# Leak checking is off as in the sanitizer build: the framework keeps process-wide state until exit.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/scripts/ubsan.supp"

replay() {
  local target="$1"
  local inputs=("$here/fuzz/corpus/$target"/*)
  "$build_dir/fuzz/fuzz_$target" -timeout=30 -rss_limit_mb=4096 "${inputs[@]}" >"$build_dir/replay-$target.log" 2>&1
}

explore() {
  local target="$1"
  local findings="$here/fuzz/findings/$target"
  local working="$build_dir/corpus/$target"
  mkdir -p "$findings" "$working"
  "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$working" "$here/fuzz/corpus/$target" \
    >"$build_dir/explore-$target.log" 2>&1
}

failed=()
running=0
declare -A pids

for target in "${targets[@]}"; do
  if [ "$mode" = replay ]; then replay "$target" & else explore "$target" & fi
  pids[$target]=$!
  running=$((running + 1))

  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done

for target in "${targets[@]}"; do
  if ! wait "${pids[$target]}"; then
    failed+=("$target")
  fi

  if [ "$mode" = explore ]; then
    runs="$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$build_dir/explore-$target.log" | grep -o '[0-9]*$' || echo "?")"
    echo "$target: $runs executions in ${seconds} s"
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  for target in "${failed[@]}"; do
    log="$build_dir/$mode-$target.log"
    echo "=== $target: see $log" >&2
    grep -m 20 -E 'ERROR|runtime error|SUMMARY|fuzz check failed|timeout' "$log" >&2 || tail -n 20 "$log" >&2
  done
  exit 1
fi

echo "fuzz $mode: ${#targets[@]} targets, no finding"
