#!/usr/bin/env bash
# Fails when a command id is written as a bare number where a command is sent,
# bound, compared or looked up, instead of through its name in
# src/foundation/OrgCommandIds.h. Usage: tools/check_command_ids.sh [root]
#
# It looks at the places ids go (event table rows, posted and processed
# commands, menu and window look-ups, comparisons with an id, case labels)
# and at numbers of the program's id range (5006, 5051-5059, 5999-9330) in
# them. Other numbers of that size (sample counts, timeouts, the version's
# build number, the progress dialog's own control ids) are not in such places.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# An id of the range: 5006, 5051..5059, 5999, 6000..9299, 9300..9330.
id='(5006|505[1-9]|5999|[6-8][0-9]{3}|9[0-2][0-9]{2}|93[0-2][0-9]|9330)'
places=(
    # event tables, timers and command events
    "EVT_[A-Z_]+\\(\\s*${id}\\b"
    "EVT_[A-Z_]+_RANGE\\([^,]*,\\s*${id}\\b"
    "wxEVT_(MENU|UPDATE_UI|COMMAND_[A-Z_]+)\\s*,\\s*${id}\\b"
    "wxUpdateUIEvent\\s+\\w+\\(\\s*${id}\\b"
    # sending a command, or asking for an item or window by id
    "(Post|Run|Process)\\w*Command\\(\\s*${id}\\b"
    "(DoCommand|ChooseMenuItem|RunMenu|Command|FindItem|FindWindow|FindItemById)\\((\\s*\\w+\\s*,)?\\s*${id}\\b"
    "(Append|AppendCheckItem|Insert|Enable|Check|IsChecked|IsEnabled)\\(\\s*${id}\\b"
    # comparing with an id, a case label, or a named constant made of one
    "(\\bid|GetId\\(\\)|command|Command|cmd)\\s*(==|!=|<=|>=|<|>|-)\\s*${id}\\b"
    "${id}\\s*(==|!=)\\s*(id|\\w+\\.GetId\\(\\)|command)\\b"
    "\\bcase\\s+${id}\\s*:"
    "constexpr\\s+int\\s+\\w*(Id|Cmd|Command|Menu|First|Last)\\w*\\s*=\\s*${id}\\b"
    "\\b(Cmd|Command|Menu)\\w*\\s*=\\s*${id}\\b"
    # a row of a menu, toolbar or test table: an id next to its kind or text
    "${id}\\s*,\\s*(Kind::|'[a-z]'|wxTRANSLATE)"
)
pattern=$(IFS='|'; echo "${places[*]}")

hits=$(grep -rnPI --include='*.cpp' --include='*.h' "$pattern" src tests |
       grep -v '^src/foundation/OrgCommandIds\.h:' |
       grep -vP '^[^:]+:[0-9]+:\s*//' || true)
if [ -n "$hits" ]; then
    echo "Command ids written as numbers; use their names in foundation/OrgCommandIds.h:"
    echo "$hits"
    exit 1
fi
echo "No command id is written as a bare number."
