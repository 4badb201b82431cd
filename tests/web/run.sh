#!/usr/bin/env bash
# Runs one web page test file (node's test runner) against the page prepare.sh built, in one
# browser engine: run.sh BUILD TEST.mjs [chromium|firefox|webkit]
set -euo pipefail
build=$(realpath "$1")
engine=${3:-chromium}
here=$(dirname "$(realpath "$0")")
source "$here/lib.bash"
case "$engine" in
  chromium) web_needs node chromium convert identify ;;
  firefox) web_needs node firefox-esr convert identify ;;
  webkit) web_needs node WebKitWebDriver Xvfb xdotool convert identify ;;
  *) echo "run.sh: no such engine: $engine" >&2; exit 2 ;;
esac
if [ ! -f "$build/web/site/index.html" ] || [ ! -d "$build/web-node/node_modules/puppeteer-core" ]; then
  echo "the page or the npm packages are missing: the web.prepare test builds them" >&2
  exit 1
fi
export NODE_PATH="$build/web-node/node_modules"
export VORN_WEB_SITE="$build/web/site" VORN_TOOL="$build/vornlens-tool" VORN_DEMO_GAME="$build/demo-game"
export VORN_WEB_ENGINE="$engine"
exec node --test --test-reporter=tap "$2"
