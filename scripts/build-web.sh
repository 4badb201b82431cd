#!/usr/bin/env bash
# Builds the web page with Debian's Emscripten: build-web.sh NATIVE_BUILD OUT_DIR. The native build
# (already built) packs the demo game the page bundles; the page lands in OUT_DIR/site.
set -euo pipefail
native=$(realpath "$1")
out=$2
source_dir=$(realpath "$(dirname "$0")/..")
if ! command -v emcmake >/dev/null 2>&1; then
  echo "build-web.sh: emscripten is not installed (scripts/setup.sh test installs it)" >&2
  exit 1
fi
# Debian's Emscripten finds its JavaScript modules (acorn) only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S "$source_dir" -B "$out" -DVORN_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Release \
  -DVORN_WEB_DEMO_GAME="$native/demo-game" >/dev/null
cmake --build "$out" -j "${JOBS:-4}"
echo "The page: $(realpath "$out")/site/index.html"
