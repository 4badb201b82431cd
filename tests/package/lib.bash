# Shared set-up of the install and package tests: $1 of the script is the build directory, the
# source tree is found from this file. Sourced by tests/package/*.sh.
set -euo pipefail

SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
WORK=$(mktemp -d /tmp/vornlens-package.XXXXXX)
FAILED=0
PASSED=0
trap 'rm -rf "$WORK"' EXIT

check() {  # check DESCRIPTION COMMAND...: runs the command, counts and reports the outcome
  local what=$1
  shift
  if "$@"; then
    PASSED=$((PASSED + 1))
  else
    FAILED=$((FAILED + 1))
    echo "FAIL: $what" >&2
  fi
}

finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ]
}

# The version that the build's programs print ("vornlens-tool 0.1" gives 0.1).
built_version() { "$BUILD/vornlens-tool" --version | awk '{print $NF}'; }

# The Makefile's own targets, on this build, without building again (the tests run beside others
# in the same tree). The flags of a `make test` around this run are not this make's.
project_make() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$SOURCE" -o build BUILD="$BUILD" "$@"
}

# The value of a desktop entry's key: desktop_key FILE KEY
desktop_key() { sed -n "s/^$2=//p" "$1" | head -n 1; }
