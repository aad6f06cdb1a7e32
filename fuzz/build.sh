#!/bin/sh
# Builds the fuzz harnesses with clang's libFuzzer and AddressSanitizer into fuzz/build/.
# They are not part of the normal build. Run for example:
#   fuzz/build/fuzz_region_data -max_total_time=120 fuzz/corpus/region
#   fuzz/build/fuzz_bmp_shape -max_total_time=120 -max_len=4096 fuzz/corpus/bmp
set -e
here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
out="$here/build"
mkdir -p "$out"
CXX=${CXX:-clang++}
flags="-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
qt_cflags=$(pkg-config --cflags Qt6Widgets)
qt_libs=$(pkg-config --libs Qt6Widgets)
common="$src/toolkit/cDIBSection.cpp $src/toolkit/cDIBSectionRegion.cpp $src/platform/DebugLog.cpp $src/platform/Platform.cpp"
inc="-I$src -I$src/toolkit"
for h in fuzz_region_data fuzz_bmp_shape; do
  $CXX $flags $inc $qt_cflags "$here/$h.cpp" $common $qt_libs -o "$out/$h"
done
