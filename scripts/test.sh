#!/usr/bin/env bash
# Builds everything and runs every test headless, then the client built for
# Windows under Wine: the core's tests, the deployed client against the local
# service, the installer (scripts/test-windows.sh, in build-windows), then the
# whole suite again built with AddressSanitizer and UndefinedBehaviorSanitizer,
# leaks included (scripts/test-sanitizers.sh, in build-asan), then a short run
# of each fuzz target. Stops at the first step that fails.
# With --linux it stops after the Linux suite: the quick loop while working,
# a few minutes instead of the twenty-odd the whole run takes.
# At the end, also after a failure or Ctrl-C, it prints how long each step
# took, so a slow step shows before it makes the run too long for CI.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

usage() {
  cat <<EOF
Usage: scripts/test.sh [--linux]
  (no option)  build, run the Linux suite, then the Windows build under Wine,
               the suite under ASan+UBSan and a short run of each fuzz target
  --linux      build and run the Linux suite only
  --help       show this help
EOF
}

linux_only=false
case $# in
  0) ;;
  1)
    case $1 in
      --linux) linux_only=true ;;
      -h | --help) usage; exit 0 ;;
      *) echo "test.sh: unknown option: $1" >&2; usage >&2; exit 2 ;;
    esac
    ;;
  *) echo "test.sh: takes at most one option" >&2; usage >&2; exit 2 ;;
esac

steps=("build" "linux suite")
$linux_only || steps+=("windows" "sanitizers" "fuzzing")

# Seconds per finished step, by name; the step under way when the script
# exits is the one that failed (or was interrupted).
declare -A took=()
current=""
current_start=0

duration() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# Status is the script's exit status, or the signal that stopped it.
report() {
  local status=$1 step
  echo
  echo "Time per step:"
  for step in "${steps[@]}"; do
    if [ -n "${took[$step]+set}" ]; then
      printf '  %-12s %s\n' "$step" "$(duration "${took[$step]}")"
    elif [ "$step" = "$current" ]; then
      case $status in
        SIG*) printf '  %-12s %s  stopped by %s\n' "$step" "$(duration $((SECONDS - current_start)))" "$status" ;;
        *) printf '  %-12s %s  FAILED (exit status %s)\n' "$step" "$(duration $((SECONDS - current_start)))" "$status" ;;
      esac
    else
      printf '  %-12s not run\n' "$step"
    fi
  done
  printf '  %-12s %s\n' "total" "$(duration "$SECONDS")"
}
trap 'report $?' EXIT
# On a signal the EXIT trap would see no useful status; report here, then die
# of the same signal so whoever started the run sees it stopped, not passed.
for signal in INT TERM HUP; do
  # shellcheck disable=SC2064 # $signal is meant to be expanded now
  trap "trap - EXIT; report SIG$signal; trap - $signal; kill -$signal \$\$" "$signal"
done

# Under set -e a failing command ends the script inside this function, so
# $current still names the step when report runs; the script's exit status
# stays that of the failing command.
run_step() {
  current=$1
  shift
  current_start=$SECONDS
  "$@"
  took[$current]=$((SECONDS - current_start))
  current=""
}

SECONDS=0
run_step "build" "$ROOT/scripts/build.sh"
run_step "linux suite" ctest --test-dir "$BUILD_DIR" -j2 --output-on-failure
if $linux_only; then
  exit 0
fi

run_step "windows" env WINDOWS_BUILD_DIR="${WINDOWS_BUILD_DIR:-$BUILD_DIR-windows}" TOVANA_SERVICE="$BUILD_DIR/service/tovana-service" \
  "$ROOT/scripts/test-windows.sh"

run_step "sanitizers" env ASAN_BUILD_DIR="${ASAN_BUILD_DIR:-$BUILD_DIR-asan}" "$ROOT/scripts/test-sanitizers.sh"

run_step "fuzzing" env FUZZ_BUILD_DIR="${FUZZ_BUILD_DIR:-$BUILD_DIR-fuzz}" "$ROOT/fuzz/run.sh"
