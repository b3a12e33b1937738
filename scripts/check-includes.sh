#!/usr/bin/env bash
# Fails when a source file includes across a boundary that scripts/include-rules.txt
# does not allow; names every such include with its file and line.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rules=${QV_INCLUDE_RULES:-$root/scripts/include-rules.txt}

declare -A groups allowed
while read -r first rest; do
    [[ -z $first || $first == \#* ]] && continue
    if [[ $first == @* ]]; then
        groups[$first]=${rest#= }
        continue
    fi
    expanded=()
    for item in $rest; do
        if [[ $item == @* ]]; then
            [[ -v groups[$item] ]] || { echo "$rules: unknown group $item" >&2; exit 2; }
            expanded+=(${groups[$item]})
        else
            expanded+=("$item")
        fi
    done
    allowed[$first]="${expanded[*]}"
done <"$rules"

# The rule of a file: that of its deepest folder with a line.
rule_of() {
    local dir=$1
    while [[ $dir != . ]]; do
        if [[ -v allowed[$dir] ]]; then
            echo "$dir"
            return
        fi
        dir=$(dirname "$dir")
    done
}

may_include() {
    local target=$1 item
    for item in ${allowed[$2]}; do
        [[ $target == "$item" || $target == "$item"/* ]] && return 0
    done
    return 1
}

cd "$root"
status=0
while IFS= read -r file; do
    folder=$(rule_of "$(dirname "$file")")
    [[ -z $folder ]] && continue
    while IFS=: read -r line target; do
        [[ $target == */* ]] || continue
        if ! may_include "$target" "$folder"; then
            echo "$file:$line: includes \"$target\"; $folder/ may include only: ${allowed[$folder]}"
            status=1
        fi
    done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" \
             | sed -E 's/^([0-9]+):.*"([^"]+)"$/\1:\2/')
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc')
exit $status
