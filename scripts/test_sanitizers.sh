#!/usr/bin/env bash
# Builds everything with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer
# into build-asan/ and runs the whole test suite there through ctest. Arguments go to
# ctest (scripts/test_sanitizers.sh -R e2e_). Fails when a test fails or when any
# process, also a program that a test started and whose output nobody read, made a
# sanitizer report: every report goes to a file in build-asan/sanitizer-logs/, and all
# of them are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs="${KORVANE_JOBS:-$(nproc)}"
here="$PWD"
out=build-asan
logs="$here/$out/sanitizer-logs"

# -O1 keeps the suite's speed bearable and the stacks readable; the benchmarks are left out.
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_BENCH=OFF >/dev/null

rm -rf "$logs"
mkdir -p "$logs"
# LeakSanitizer stops the process's threads through ptrace; where that is refused (some
# containers) it fails every process at exit, so the suite then goes without it, and says so.
leaks=1
printf 'int main(void) { return 0; }\n' | gcc -fsanitize=address -x c - -o "$out/leak_check_probe"
if ! ASAN_OPTIONS=detect_leaks=1 "$out/leak_check_probe" 2>/dev/null; then
  leaks=0
  echo "Sanitizers: LeakSanitizer does not work here; leaks go unchecked" >&2
fi
# Both runtimes write to the same folder (UBSan's reports reach it through the hook in
# scripts/ubsan_log_hook.c). Leaks are checked at every process's end; the suppressions
# name only leaks inside system libraries.
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=$leaks:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan_suppressions.txt:print_suppressions=0"

status=0
cmake --build "$out" -j "$jobs" || status=$?
if [ "$status" -eq 0 ]; then
  cd "$out"
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" "$@" || status=$?
  else
    ctest --output-on-failure -j "$jobs" "$@" || status=$?
  fi
  cd "$here"
fi

shopt -s nullglob
reports=("$logs"/*)
if [ ${#reports[@]} -gt 0 ]; then
  for r in "${reports[@]}"; do
    echo "==== sanitizer report $r"
    cat "$r"
  done
  echo "Sanitizers: ${#reports[@]} report(s) in $logs" >&2
  exit 1
fi
[ "$status" -eq 0 ] && echo "Sanitizers: no report"
exit "$status"
