#!/usr/bin/env bash
# Builds Pelmora and starts it on the bundled demo organ.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --run
# Configured once; the build itself re-runs cmake when a CMakeLists changes.
if [ ! -f build/release/build.ninja ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TESTS=OFF
fi
cmake --build build/release -j "$(nproc)" --target pelmora pelmora_make_demo
# The demo organ (disposition and generated pipe samples) is made by our own
# tool when it is missing, or when the generator's sources changed since it
# was made and the organist never edited it (the disposition editor keeps a
# "backup" folder beside an edited one): rewriting it would lose the edits,
# and rewriting its samples would make its .pipes cache stale. Its user
# settings, with a small registration drawn at load, are written with a new
# demo only, where the program keeps the user's files ($XDG_DATA_HOME/Pelmora,
# by default ~/.local/share/Pelmora), unless the organist has some already:
# once the editor has folded them into Demo.disp they are not written again.
user_dir=${XDG_DATA_HOME:-}
case "$user_dir" in
/*) ;;
*) user_dir=$HOME/.local/share ;;
esac
user_dir=$user_dir/Pelmora
demo=build/release/demo
stamp=$demo/.generator
generator=$(cat tools/gen/*.cpp tools/gen/*.h | sha256sum | cut -d' ' -f1)
if [ ! -f "$demo/Demo.disp" ] ||
    { [ "$(cat "$stamp" 2>/dev/null)" != "$generator" ] && [ ! -d "$demo/backup" ]; }; then
    rm -f "$demo/Demo.pipes" "$stamp"
    build/release/tools/gen/pelmora_make_demo "$demo" --user-dir "$user_dir"
    echo "$generator" >"$stamp"
fi
exec build/release/pelmora "$demo/Demo.disp" "$@"
