#!/bin/sh
# After a ctest run: each skipped test under the reason it gave, read from
# ctest's log, where ctest's own console lines only say "***Skipped".
# Usage: skip-reasons.sh BUILD_DIR
set -eu
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[^:]*: /, "", name); reason = ""; inside = 0; next }
  /: Skipped$/ { inside = 1; next }               # gtest: the reason follows
  inside && /^\[  SKIPPED \]/ { inside = 0; next }
  inside && NF { reason = reason (reason == "" ? "" : " ") $0; next }
  /^Test Pass Reason:/ { passReason = 1; next }
  passReason { passReason = 0
    if ($0 !~ /^Skip/) next
    if (reason == "") reason = "no reason given"
    if (!(reason in count)) order[++reasons] = reason
    names[reason] = names[reason] "    " name "\n"
    count[reason]++
  }
  END {
    if (!reasons) exit
    print "Skipped, and why:"
    for (i = 1; i <= reasons; i++) {
      r = order[i]
      printf "  %s (%d):\n%s", r, count[r], names[r]
    }
  }' "$log"
