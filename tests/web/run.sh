#!/usr/bin/env bash
# Runs one web page test file (node's test runner) against the page prepare.sh built:
# run.sh BUILD TEST.mjs
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/lib.bash"
web_needs node chromium convert identify
if [ ! -f "$build/web/site/index.html" ] || [ ! -d "$build/web-node/node_modules/puppeteer-core" ]; then
  echo "the page or the npm packages are missing: the web.prepare test builds them" >&2
  exit 1
fi
export NODE_PATH="$build/web-node/node_modules"
export VORN_WEB_SITE="$build/web/site" VORN_TOOL="$build/vornlens-tool" VORN_DEMO_GAME="$build/demo-game"
exec node --test --test-reporter=tap "$2"
