#!/bin/sh
# scripts/install-deps.sh against stand-ins for dpkg-query, apt-get and sudo:
# with everything missing it prints its two lines and nothing of apt's; when
# apt-get fails it shows the end of apt's output and fails too; with
# nothing missing it prints nothing; --tests adds the test tools.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-install-deps-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install-deps test: $*" >&2; exit 1; }

mkdir "$work/bin"
# STUB_INSTALLED: "all" or "none". STUB_FAIL: the apt-get command that fails.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
[ "$STUB_INSTALLED" = all ] && printf 'install ok installed'
exit 0
SH
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
echo "apt-get $*" >>"$STUB_CALLS"
case " $* " in
*" -s "*) i=0; while [ $i -lt 412 ]; do echo "Inst pkg$i (1.0 Debian:12/stable [amd64])"; i=$((i+1)); done ;;
*" --print-uris "*) echo "'http://deb/a.deb' a.deb 171000000 SHA256:0"; echo "'http://deb/b.deb' b.deb 100500000 SHA256:0" ;;
*" install "*)
  i=0; while [ $i -lt 1600 ]; do echo "Selecting previously unselected package pkg$i."; i=$((i+1)); done
  [ "${STUB_FAIL:-}" = install ] && { echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2; exit 100; } ;;
*" update "*) [ "${STUB_FAIL:-}" = update ] && { echo "E: The repository is not signed." >&2; exit 100; } ;;
esac
exit 0
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

run() { # name, installed, failing command, arguments...
  name=$1 installed=$2 failing=$3
  shift 3
  : >"$work/calls"
  status=0
  PATH="$work/bin:$PATH" TMPDIR="$work" STUB_INSTALLED=$installed STUB_FAIL=$failing \
    STUB_CALLS="$work/calls" sh "$root/scripts/install-deps.sh" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
}
expect() { # name, expected status, expected standard output
  [ "$status" -eq "$2" ] || fail "$1: exit status $status, not $2"
  printf '%s' "$3" | cmp -s - "$work/$1.out" || {
    cat "$work/$1.out" >&2
    fail "$1: unexpected standard output"
  }
}

run fresh none ""
# Every build package is missing here, so their count is the list's own; the
# 412 and the bytes are what apt-get said.
sed -i -E '1s/: [0-9]+ packages missing/: N packages missing/' "$work/fresh.out"
expect fresh 0 "install-deps: N packages missing; updating apt's package lists
install-deps: installing 412 packages (271 MB to fetch), about 3 minutes
"
[ ! -s "$work/fresh.err" ] || fail "fresh: standard error: $(cat "$work/fresh.err")"
[ -z "$(find "$work" -name 'quavermoth-apt.*')" ] || fail "fresh: the log was left behind"
grep -q 'install -y -q --no-install-recommends g++ make .* libglx-mesa0$' "$work/calls" ||
  fail "fresh: apt-get install not asked for the build packages: $(cat "$work/calls")"
grep -q 'lua-check' "$work/calls" && fail "fresh: a test tool was installed"

run tests none "" --tests
grep -q 'install -y .* libglx-mesa0 libgtest-dev .* xvfb .* dbus$' "$work/calls" ||
  fail "--tests: the test tools were not asked for: $(cat "$work/calls")"

for case in update:2 install:31; do # the failing step, the lines shown
  step=${case%:*}
  run "$step" none "$step"
  [ "$status" -eq 1 ] || fail "a failing apt-get $step: exit status $status"
  grep -q "^install-deps: apt-get $step failed; the end of its output (.*quavermoth-apt\..*):\$" \
    "$work/$step.err" || fail "a failing apt-get $step: $(head -n 3 "$work/$step.err")"
  tail -n 1 "$work/$step.err" | grep -q '^E: ' || fail "a failing apt-get $step: no apt error shown"
  [ "$(wc -l <"$work/$step.err")" -eq "${case#*:}" ] ||
    fail "a failing apt-get $step: not the end of its output: $(cat "$work/$step.err")"
done

run present all ""
expect present 0 ""
[ ! -s "$work/calls" ] || fail "present: apt-get was called"

run usage none "" --bogus
[ "$status" -eq 2 ] || fail "--bogus: exit status $status"
echo "install-deps: quiet install, failure shown, test tools only with --tests"
