#!/bin/sh
# Builds the fuzz harnesses with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into fuzz/build/ (the CMake tree in fuzz/build/cmake).
# They are not part of the normal build. Run for example:
#   fuzz/build/fuzz_region_data -max_total_time=120 fuzz/corpus/region
#   fuzz/build/fuzz_bmp_shape -max_total_time=120 -max_len=4096 fuzz/corpus/bmp
# KORVANE_JOBS sets the parallel compile jobs (default: all cores).
set -e
here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
tree="$here/build/cmake"
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S "$src" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz \
  -DCMAKE_C_COMPILER="${CC:-clang}" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
  -DCMAKE_C_FLAGS_FUZZ="$flags" -DCMAKE_CXX_FLAGS_FUZZ="$flags" \
  -DKORVANE_BUILD_FUZZ=ON -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$tree" -j "${KORVANE_JOBS:-$(nproc)}" --target korvane_fuzzers
