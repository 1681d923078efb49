#!/usr/bin/env bash
# Fails when a command id is written as a bare number where a command is sent,
# bound, compared or looked up, instead of through its name in
# src/foundation/OrgCommandIds.h, and when such a number is first put in a
# name of its own (a variable, constant or enumerator outside that header)
# that then goes where commands go. Usage: tools/check_command_ids.sh [root]
#
# It looks at the places ids go (event table rows, posted and processed
# commands, menu and window look-ups, comparisons with an id, case labels)
# and at numbers of the program's id range (5006, 5051-5059, 5999-9330) in
# them. Other numbers of that size (sample counts, timeouts, the version's
# build number) are not in such places. A dialog's own control ids that only
# its own event table sees may lie in the range; the files that declare such
# ids are listed below, each with its reason.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Files whose names of the id range are a window's own control ids, not
# commands.
own_ids=(
    # the loading dialog's controls: its events stop at the dialog
    src/app/OrgProgressDlg.h
)

# An id of the range: 5006, 5051..5059, 5999, 6000..9299, 9300..9330.
id='(5006|505[1-9]|5999|[6-8][0-9]{3}|9[0-2][0-9]{2}|93[0-2][0-9]|9330)'

# The places a command id goes, for ids matching $1.
places() {
    local v=$1
    local p=(
        # event tables, timers and command events
        "EVT_[A-Z_]+\\(\\s*${v}\\b"
        "EVT_[A-Z_]+_RANGE\\([^,]*,\\s*${v}\\b"
        "wxEVT_(MENU|UPDATE_UI|COMMAND_[A-Z_]+)\\s*,\\s*${v}\\b"
        "wxUpdateUIEvent\\s+\\w+\\(\\s*${v}\\b"
        # sending a command, or asking for an item or window by id
        "(Post|Run|Process)\\w*Command\\(\\s*${v}\\b"
        "(DoCommand|ChooseMenuItem|RunMenu|Command|FindItem|FindWindow|FindItemById)\\((\\s*\\w+\\s*,)?\\s*${v}\\b"
        "(Append|AppendCheckItem|Insert|Enable|Check|IsChecked|IsEnabled)\\(\\s*${v}\\b"
        # comparing with an id, a case label, or a named constant made of one
        "(\\bid|GetId\\(\\)|command|Command|cmd)\\s*(==|!=|<=|>=|<|>|-)\\s*${v}\\b"
        "\\b${v}\\s*(==|!=)\\s*(id|\\w+\\.GetId\\(\\)|command)\\b"
        "\\bcase\\s+${v}\\s*:"
        "constexpr\\s+int\\s+\\w*(Id|Cmd|Command|Menu|First|Last)\\w*\\s*=\\s*${v}\\b"
        "\\b(Cmd|Command|Menu)\\w*\\s*=\\s*${v}\\b"
        # a row of a menu, toolbar or test table: an id next to its kind or text
        "\\b${v}\\s*,\\s*(Kind::|'[a-z]'|wxTRANSLATE)"
    )
    (IFS='|'; echo "${p[*]}")
}

# Source lines outside the id header and outside comments that match $1.
find_lines() {
    grep -rnPI --include='*.cpp' --include='*.h' "$1" src tests |
        grep -v '^src/foundation/OrgCommandIds\.h:' |
        grep -vP '^[^:]+:[0-9]+:\s*//' || true
}

status=0
hits=$(find_lines "$(places "$id")")
if [ -n "$hits" ]; then
    echo "Command ids written as numbers; use their names in foundation/OrgCommandIds.h:"
    echo "$hits"
    status=1
fi

# Names given a number of the range: `int x = 6005;`, `x{6005}`, an
# enumerator `X = 6005,`, `int x(6005)`.
held=$(find_lines "(\\b\\w+\\s*(=|\\{)|\\b(int|long|auto|wxWindowID)\\s+\\w+\\s*\\()\\s*${id}\\b(?![.\\w])")
for file in "${own_ids[@]}"; do
    held=$(grep -v "^${file}:" <<<"$held" || true)
done
# A name is looked for where it can be seen: a header's everywhere, a source
# file's in that file only (so that a local `window = 8820` elsewhere does not
# count). The file:line: prefix of each line holds no such name.
held_hits=
while IFS= read -r file; do
    [ -n "$file" ] || continue
    names=$(grep "^${file}:" <<<"$held" | cut -d: -f3- |
            grep -oP "\\b\\w+(?=\\s*(=|\\{|\\()\\s*${id}\\b(?![.\\w]))" | sort -u | paste -sd'|' || true)
    [ -n "$names" ] || continue
    pattern=$(places "(${names})")
    case "$file" in
    *.h) found=$(find_lines "$pattern") ;;
    *) found=$(grep -nPH "$pattern" "$file" | grep -vP '^[^:]+:[0-9]+:\s*//' || true) ;;
    esac
    [ -n "$found" ] && held_hits+="${found}"$'\n'
done <<<"$(cut -d: -f1 <<<"$held" | sort -u)"
if [ -n "$held_hits" ]; then
    echo "Command ids held in names of their own; use their names in foundation/OrgCommandIds.h:"
    printf '%s' "$held_hits" | sort -u
    status=1
fi
[ "$status" = 0 ] && echo "No command id is written as a bare number."
exit "$status"
