#!/usr/bin/env bash
# scripts/test with a filter, run against stand-ins of cmake, ctest and xvfb-run: a filter that
# matches the tests of one configuration runs them there and passes the other over; a filter
# that matches nothing anywhere fails.
# Usage: test_filter_test.sh <scripts/test>
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$script" "$work/tree/scripts/test"
printf '#!/usr/bin/env bash\nexit 0\n' > "$work/tree/scripts/deps"
# cmake -S <src> -B <folder> ... makes the folder; cmake --build does nothing.
printf '#!/usr/bin/env bash\n[ "$3" = -B ] && mkdir -p "$4"\nexit 0\n' > "$work/bin/cmake"
# xvfb-run -a -s <options> <command>...
printf '#!/usr/bin/env bash\nshift 3\nexec "$@"\n' > "$work/bin/xvfb-run"
# The ASan configuration holds the suite Alpha, the TSan one the suite Beta; ctest -R picks by
# the word after it, as the real one does by regular expression.
cat > "$work/bin/ctest" <<'FAKE'
#!/usr/bin/env bash
suite=Alpha
[ "$(basename "$PWD")" = build-tsan ] && suite=Beta
pattern="" listing=0 no_tests_error=0
while [ $# -gt 0 ]; do
  case $1 in
    -N) listing=1 ;;
    -R) shift; pattern=$1 ;;
    --no-tests=error) no_tests_error=1 ;;
  esac
  shift
done
n=1
[ -n "$pattern" ] && ! [[ $suite =~ $pattern ]] && n=0
if [ $listing -eq 1 ]; then
  echo "Total Tests: $n"
  exit 0
fi
echo "ran $suite" >> "$RUN_LOG"
[ $n -eq 0 ] && [ $no_tests_error -eq 1 ] && { echo "No tests were found!!!"; exit 8; }
exit 0
FAKE
chmod +x "$work/tree/scripts/"* "$work/bin/"*
export PATH="$work/bin:$PATH" RUN_LOG="$work/runs"

check() {  # <expected exit code> <expected runs> <arguments>...
  local want=$1 runs=$2
  shift 2
  : > "$RUN_LOG"
  local code=0
  "$work/tree/scripts/test" "$@" > "$work/out" 2>&1 || code=$?
  local got
  got=$(tr '\n' ' ' < "$RUN_LOG")
  if [ "$code" -ne "$want" ] || [ "$got" != "$runs" ]; then
    echo "scripts/test $*: exit $code (want $want), runs '$got' (want '$runs')"
    cat "$work/out"
    exit 1
  fi
}

check 0 "ran Alpha ran Beta " 
check 0 "ran Alpha " -R Alpha
grep -q "No test of build-tsan matches" "$work/out" || { echo "the passed-over configuration is not named"; cat "$work/out"; exit 1; }
check 0 "ran Beta " -R Beta
check 1 "" -R Gamma
echo "scripts/test filters pass"
