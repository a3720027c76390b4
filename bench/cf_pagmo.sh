#!/bin/sh
# CF1-CF10 against pagmo2's cec2009 (Debian libpagmo-dev) at the bounds and at
# random points: builds bench/cf_pagmo.cpp against the built libkiv.a and runs it.
#   bench/cf_pagmo.sh [nvar [points [seed]]]     (defaults 10, 1000, 1)
# Environment: BUILD (build directory with libkiv.a, default build).
# Exits 0 when every value agrees to 1e-12 relative; without pagmo2 it says so
# and exits 0 without comparing.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
BUILD=$(cd "$BUILD" && pwd)
if [ ! -f /usr/include/pagmo/problems/cec2009.hpp ]; then
    echo "pagmo2 is not installed (apt-get install libpagmo-dev): no comparison made"
    exit 0
fi
bin="$BUILD/bench/cf_pagmo"
mkdir -p "$BUILD/bench"
if [ ! -f "$bin" ] || [ "$BUILD/libkiv.a" -nt "$bin" ] || [ "$HERE/cf_pagmo.cpp" -nt "$bin" ]; then
    g++ -O2 -std=c++20 -iquote "$ROOT" -I "$BUILD/kiv_include" -o "$bin" "$HERE/cf_pagmo.cpp" "$BUILD/libkiv.a" \
        -lpagmo -ltbb -lboost_serialization -lpthread
fi
"$bin" "$@"
