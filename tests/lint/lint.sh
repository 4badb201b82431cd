#!/usr/bin/env bash
# The tree against its own rules: every C++ file as the committed .clang-format lays it out, and every
# shell script clean for shellcheck (with the project's .shellcheckrc). The files are those git
# tracks, or, outside a checkout, those of the tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
for tool in clang-format shellcheck; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh test installs it)" >&2; exit 1; }
done

list() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z "$@"
  else
    local patterns=() p
    for p in "$@"; do patterns+=(-o -name "$p"); done
    find . -path ./build\* -prune -o -path ./fuzz/work -prune -o -type f \( -false "${patterns[@]}" \) -print0
  fi
}

status=0
mapfile -d '' cpp < <(list '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${cpp[@]}" 2>"/tmp/lint-format.$$"; then
  echo "FAIL: these files are not laid out as .clang-format says (run clang-format -i on them):" >&2
  grep -oE '^[^:]+\.(cpp|h)' "/tmp/lint-format.$$" | sort -u | sed 's/^/  /' >&2
  head -n 20 "/tmp/lint-format.$$" >&2
  status=1
fi
rm -f "/tmp/lint-format.$$"
echo "clang-format: ${#cpp[@]} files checked"

mapfile -d '' scripts < <(list '*.sh' '*.bash')
scripts+=(.ci/run)
if ! shellcheck "${scripts[@]}"; then
  echo "FAIL: shellcheck found the faults above" >&2
  status=1
fi
echo "shellcheck: ${#scripts[@]} scripts checked"
exit "$status"
