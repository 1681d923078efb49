#!/usr/bin/env bash
# Builds Pelmora and starts it on the bundled demo organ.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target pelmora pelmora_make_demo
# The demo organ (disposition and generated pipe samples) is made by our own
# tool; its user settings, with a small registration drawn at load, go where
# the program keeps them by default, unless the organist has some already.
build/release/tools/gen/pelmora_make_demo build/release/demo \
    --user-dir "${XDG_DATA_HOME:-$HOME/.local/share}/Pelmora"
exec build/release/pelmora build/release/demo/Demo.disp "$@"
