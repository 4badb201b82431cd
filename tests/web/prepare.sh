#!/usr/bin/env bash
# The web tests' fixture: builds the page with Emscripten into BUILD/web/site (from this build's
# packed demo game) and installs the npm packages pinned in package-lock.json into BUILD/web-node
# (npm ci: exactly the locked versions; puppeteer-core downloads no browser).
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/lib.bash"
web_needs emcmake node npm convert
JOBS=${JOBS:-4} "$here/../../scripts/build-web.sh" "$build" "$build/web"
mkdir -p "$build/web-node"
cp "$here/package.json" "$here/package-lock.json" "$build/web-node/"
if ! cmp -s "$here/package-lock.json" "$build/web-node/node_modules/.package-lock.json.installed" 2>/dev/null; then
  (cd "$build/web-node" && npm ci --ignore-scripts --no-audit --no-fund)
  cp "$here/package-lock.json" "$build/web-node/node_modules/.package-lock.json.installed"
fi
