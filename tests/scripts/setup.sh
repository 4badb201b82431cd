#!/usr/bin/env bash
# The set-up script on a machine played by stand-ins: dpkg-query, apt-get, sudo and id are replaced
# on a PATH that holds nothing else but the few tools the script uses, so the real machine is never
# asked or changed. The stand-in dpkg-query answers as the real one: a known package is listed with
# its status, an unknown one gives "no packages found matching NAME" and status 1 for the whole query.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
setup=$top/scripts/setup.sh
work=$(mktemp -d /tmp/vornlens-setup.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $case_name: $*" >&2
  failures=$((failures + 1))
}

# The tools the script itself needs, and nothing else (no real sudo, apt-get or npm).
mkdir -p "$work/sys"
for tool in env bash awk grep cat tr; do
  ln -s "$(command -v "$tool")" "$work/sys/$tool"
done

# A fresh machine: $1 the packages dpkg knows as installed, $2 those it knows as removed (config
# files left); every other name is unknown. $3 the user id, $4 sudo: none, nopasswd or password;
# $5 what apt-get fails at: nothing, update or install.
machine() {
  local bin=$work/bin
  rm -rf "$bin" "$work/state"
  mkdir -p "$bin" "$work/state"
  tr ' ' '\n' <<<"$1" >"$work/state/installed"
  tr ' ' '\n' <<<"$2" >"$work/state/removed"
  : >"$work/state/calls"
  cat >"$bin/dpkg-query" <<STANDIN
#!/usr/bin/env bash
echo "dpkg-query \$*" >>"$work/state/calls"
status=0
for arg in "\$@"; do
  case "\$arg" in -*) continue ;; esac
  if grep -qx "\$arg" "$work/state/installed"; then
    echo "\$arg install ok installed"
  elif grep -qx "\$arg" "$work/state/removed"; then
    echo "\$arg deinstall ok config-files"
  else
    echo "dpkg-query: no packages found matching \$arg" >&2
    status=1
  fi
done
exit \$status
STANDIN
  cat >"$bin/apt-get" <<STANDIN
#!/usr/bin/env bash
echo "apt-get \$*" >>"$work/state/calls"
if [ "\$1" = "$5" ]; then
  echo "E: the stand-in fails at \$1" >&2
  exit 100
fi
if [ "\$1" = install ]; then
  for arg in "\$@"; do
    case "\$arg" in install|-*) ;; *) echo "\$arg" >>"$work/state/installed" ;; esac
  done
fi
exit 0
STANDIN
  cat >"$bin/id" <<STANDIN
#!/usr/bin/env bash
echo $3
STANDIN
  if [ "$4" != none ]; then
    cat >"$bin/sudo" <<STANDIN
#!/usr/bin/env bash
[ "\$1" = -n ] && shift
if [ "$4" = password ]; then
  echo "sudo: a password is required" >&2
  exit 1
fi
[ "\$1" = true ] && exit 0
echo "sudo \$*" >>"$work/state/calls"
exec "\$@"
STANDIN
  fi
  chmod +x "$bin"/*
}

# Runs the script as a user would from make, without a terminal: sets status, out, err.
run_setup() {
  : >"$work/state/calls"
  set +e
  PATH="$work/bin:$work/sys" "$setup" "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  calls=$(cat "$work/state/calls")
}

every=$(PATH="$work/sys" "$setup" list test | tr '\n' ' ')
# Never installed, removed with its configuration kept, and one of the build's own.
missing="libsdl2-dev tiled lintian"
installed=""
for p in $every; do
  [[ " $missing " == *" $p "* ]] || installed+="$p "
done

case_name="nothing missing"
machine "$every" "" 0 none nothing
run_setup test
[ "$status" -eq 0 ] || fail "status $status: $err"
[ -z "$out$err" ] || fail "said something: $out $err"
[ "$(grep -c . <<<"$calls")" -eq 1 ] || fail "expected one dpkg-query and nothing else, got: $calls"

case_name="some missing, as root"
machine "$installed" "tiled" 0 none nothing
run_setup test
[ "$status" -eq 0 ] || fail "status $status: $err"
grep -qx "apt-get update -qq" <<<"$calls" || fail "no apt-get update: $calls"
grep -qx "apt-get install -y -qq --no-install-recommends libsdl2-dev tiled lintian" <<<"$calls" ||
  fail "apt-get not asked for exactly the missing packages: $calls"
[ "$out" = "Installing the missing Debian packages: libsdl2-dev tiled lintian" ] || fail "said: $out"
run_setup test
if [ "$status" -ne 0 ] || grep -q apt-get <<<"$calls"; then fail "a second run installed again: $calls"; fi

case_name="some missing, not root, sudo without a password"
machine "$installed" "" 1000 nopasswd nothing
run_setup test
[ "$status" -eq 0 ] || fail "status $status: $err"
grep -qx "sudo apt-get install -y -qq --no-install-recommends libsdl2-dev tiled lintian" <<<"$calls" ||
  fail "apt-get not run through sudo: $calls"

for sudo_mode in password none; do
  case_name="some missing, not root, sudo $sudo_mode, no terminal"
  machine "$installed" "" 1000 "$sudo_mode" nothing
  run_setup test
  [ "$status" -ne 0 ] || fail "status 0"
  ! grep -q apt-get <<<"$calls" || fail "apt-get ran: $calls"
  grep -qF "apt-get update && apt-get install -y --no-install-recommends libsdl2-dev tiled lintian" <<<"$err" ||
    fail "the command to run is not given: $err"
  grep -q "missing: libsdl2-dev tiled lintian\." <<<"$err" || fail "no sentence naming the packages: $err"
done

for step in update install; do
  case_name="apt-get $step failing"
  machine "$installed" "" 0 none "$step"
  run_setup test
  [ "$status" -ne 0 ] || fail "status 0"
  grep -q "E: the stand-in fails at $step" <<<"$err" || fail "apt-get's own message is not shown: $err"
  grep -q "^setup: 'apt-get $step' failed" <<<"$err" || fail "no sentence on the failure: $err"
  grep -qF "apt-get install -y --no-install-recommends libsdl2-dev tiled lintian" <<<"$err" ||
    fail "the command to run is not given: $err"
done

case_name="run needs fewer packages than test"
machine "$(PATH="$work/sys" "$setup" list run)" "" 0 none nothing
run_setup run
if [ "$status" -ne 0 ] || [ -n "$out$err" ]; then fail "status $status: $out $err"; fi

case_name="an unknown argument"
run_setup frobnicate
if [ "$status" -ne 2 ] || ! grep -q usage <<<"$err"; then fail "status $status: $err"; fi

# make run and make test go through this very script.
case_name="the Makefile"
for what in run test; do
  grep -qx "	@scripts/setup.sh $what" "$top/Makefile" || fail "make's set-up does not call scripts/setup.sh $what"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures set-up case(s) failed" >&2
  exit 1
fi
echo "every set-up case passed"
