#!/usr/bin/env bash
# The options that a command's --help names are exactly those that its
# manual page names, both ways.
#
#   man-options.sh COMMAND PAGE.1.gz
set -euo pipefail
# An option: one or two hyphens and a letter, after a space, a comma, a
# bracket or the start of a line (so "Ctrl-C" and "16-bit" are none).
options() { grep -oE -- '(^|[][ ,(])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[][ ,(]+//' | sort -u; }
help=$("$1" --help | options)
# The page's roff: \- is a hyphen, \fB and the like change fonts, \(xx is a
# named character.
page=$(gzip -dc "$2" | grep -v '^\.\\"' | sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/\\\(..//g' | options)
status=0
only_help=$(comm -23 <(echo "$help") <(echo "$page"))
only_page=$(comm -13 <(echo "$help") <(echo "$page"))
[ -z "$only_help" ] || { echo "named by --help, not by the page:" $only_help; status=1; }
[ -z "$only_page" ] || { echo "named by the page, not by --help:" $only_page; status=1; }
[ -n "$help" ] || { echo "--help names no option"; status=1; }
[ "$status" -ne 0 ] || echo "both name:" $help
exit "$status"
