#!/usr/bin/env bash
# Fails when a command id is written as a bare number where a command is sent,
# bound, compared or looked up, instead of through its name in
# src/foundation/OrgCommandIds.h, and when such a number is first put in a
# name of its own (a variable, constant or enumerator outside that header)
# that then goes where commands go. Fails too when one of the disposition
# editor's edit kinds or row formats is written as a bare number instead of
# its name in src/editor/DispoEditKinds.h (see the end of this file).
# Usage: tools/check_command_ids.sh [root]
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

# The editor's edit kinds and row formats: a number where a kind or format
# goes. Everywhere: a slot of the per-kind tables (`modify[61]`), and a
# number compared with, given to or expected of a row's `editKind` or the
# preview's `kind`. In the editor's own folders and their tests, also: a
# case label of a switch over a kind or format, a comparison of a `kind` or
# `format` variable with a number, such a variable started at a number or run
# over a list of numbers, the format and kind of a row made by `SetRow`, `AddText` or a row
# helper's `Add`, and an entry `{61, PromptSomething}` of a prompt or preview
# table.
kinds=$(find src tests \( -name '*.cpp' -o -name '*.h' \) -print 2>/dev/null |
    grep -v '^src/editor/DispoEditKinds\.h$' | sort |
    xargs -r perl -0777 -ne '
        my $file = $ARGV;
        my $text = $_;
        my $scoped = $file =~ m{^(src|tests)/(editor|editor_dialogs)/};
        # Comments go, their lines kept so that line numbers hold.
        $text =~ s{//[^\n]*}{}g;
        $text =~ s{/\*.*?\*/}{my $c = $&; $c =~ tr/\n//cd; $c}gse;
        my @hits;
        my $hit = sub { my ($at) = @_; push @hits, $at; };
        my $num = qr/-?\d+\b(?![.\w])/;
        my $kindname = qr/(?:\beditKind\b|\bpreview\s*\.\s*kind\b)/;
        while ($text =~ /\b(?:modify|preview)\s*\[\s*$num\s*\]/g) { $hit->($-[0]); }
        while ($text =~ /$kindname\s*(?:==|!=|<=|>=|<|>|=(?!=)|-|\+)\s*$num/g) { $hit->($-[0]); }
        while ($text =~ /\b$num\s*(?:==|!=)\s*[\w.>-]*$kindname/g) { $hit->($-[0]); }
        while ($text =~ /\b(?:EXPECT|ASSERT)_\w+\s*\(\s*[^;]*?$kindname\s*,\s*$num\s*\)/g) { $hit->($-[0]); }
        while ($text =~ /\b(?:EXPECT|ASSERT)_\w+\s*\(\s*$num\s*,\s*[^;,]*?$kindname\s*\)/g) { $hit->($-[0]); }
        if ($scoped) {
            my $word = qr/(?:\w*[kK]ind|\w*[fF]ormat)\b/;
            while ($text =~ /(?<![\w.>])(?:\w+\s*(?:\.|->)\s*)?$word\s*(?:==|!=|<=|>=|<|>)\s*$num/g) {
                my $at = $-[0];
                my $m = $&;
                $hit->($at) unless $m =~ /(?:Release|Listen)\w*Kind|kindText|Bitmap/;
            }
            # A kind or format variable started at, or run over, numbers.
            while ($text =~ /\b(?:int|auto|long)\s+$word\s*=\s*$num/g) { $hit->($-[0]); }
            while ($text =~ /\bfor\s*\(\s*(?:const\s+)?(?:int|auto)\s*&?\s*$word\s*:\s*\{[^{}]*?\b\d/g) { $hit->($-[0]); }
            # Switches over a kind or format: their case labels.
            while ($text =~ /\bswitch\s*\(([^()]*(?:\([^()]*\))?[^()]*)\)\s*\{/g) {
                my ($subject, $open) = ($1, $+[0]);
                next unless $subject =~ /(?:kind|format)\s*$/i;
                my ($depth, $i) = (1, $open);
                while ($depth > 0 && $i < length $text) {
                    my $c = substr($text, $i, 1);
                    $depth++ if $c eq "{";
                    $depth-- if $c eq "}";
                    $i++;
                }
                my $body = substr($text, $open, $i - $open);
                while ($body =~ /\bcase\s+$num\s*:/g) { $hit->($open + $-[0]); }
            }
            # Rows: the format and kind of SetRow(row, text, format, field, kind),
            # AddText(text, format, field, kind) and r.Add(text, format, field, kind).
            my $args = qr/(\((?:[^()]++|(?-1))*\))/;
            while ($text =~ /\b(SetRow|AddText|(?:\b(?:r|rows)|Rows\s*\(\s*\w+\s*\))\s*\.\s*Add)\s*$args/g) {
                my ($call, $list, $at) = ($1, $2, $-[0]);
                my $inner = substr($list, 1, -1);
                my @parts;
                my ($depth, $cur) = (0, "");
                for my $c (split //, $inner) {
                    $depth++ if $c =~ /[(\[{]/;
                    $depth-- if $c =~ /[)\]}]/;
                    if ($c eq "," && $depth == 0) { push @parts, $cur; $cur = ""; } else { $cur .= $c; }
                }
                push @parts, $cur;
                my $first = $call eq "SetRow" ? 2 : 1;
                next unless @parts == $first + 3;
                $hit->($at) if $parts[$first] =~ /^\s*$num\s*$/ || $parts[$first + 2] =~ /^\s*$num\s*$/;
            }
            # Prompt and preview tables: {61, PromptSomething}.
            while ($text =~ /\{\s*$num\s*,\s*(?:&?\w*::)?(?:Prompt|Preview|Toggle|Open)\w*\s*\}/g) { $hit->($-[0]); }
        }
        my %seen;
        for my $at (sort { $a <=> $b } @hits) {
            my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
            next if $seen{$line}++;
            my $source = (split /\n/, $_, -1)[$line - 1];
            $source =~ s/^\s+//;
            print "$file:$line: $source\n";
        }
    ' || true)
if [ -n "$kinds" ]; then
    echo "Edit kinds or row formats written as numbers; use their names in editor/DispoEditKinds.h:"
    echo "$kinds"
    status=1
fi
[ "$status" = 0 ] && echo "No command id, edit kind or row format is written as a bare number."
exit "$status"
