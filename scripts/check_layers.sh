#!/usr/bin/env bash
# Checks that the libraries form a directed graph and that each includes only what it declares.
#   scripts/check_layers.sh LAYER_LIST SOURCE_ROOT
# LAYER_LIST is the build's layers.txt: one "target|folder|dep,dep,..." line per library
# (written by cmake/OrvalaLayer.cmake). Every #include "folder/File.h" in a library's own folder
# must name a header of the library itself or of a library in its DEPS (dependencies of
# dependencies do not count), an include of a JUCE module needs orvala_juce in DEPS, and the
# declared dependencies must not form a cycle. Exits 1 and names every offence.
set -euo pipefail

list="$1"
root="$2"

declare -A folder_of layer_of deps_of
layers=()
while IFS='|' read -r target folder deps; do
    [ -n "$target" ] || continue
    layers+=("$target")
    folder_of[$target]="$folder"
    layer_of[$folder]="$target"
    deps_of[$target]="${deps//,/ }"
done < "$list"

# The top folders that hold libraries: an include under one of them must belong to a library.
declare -A project_top
for target in "${layers[@]}"; do
    project_top[${folder_of[$target]%%/*}]=1
done

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

declares() { # declares TARGET DEP
    local dep
    for dep in ${deps_of[$1]}; do
        [ "$dep" = "$2" ] && return 0
    done
    return 1
}

for target in "${layers[@]}"; do
    folder="${folder_of[$target]}"
    shopt -s nullglob
    files=("$root/$folder"/*.h "$root/$folder"/*.inc "$root/$folder"/*.cpp)
    shopt -u nullglob
    for file in "${files[@]}"; do
        while IFS= read -r line; do
            if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
                path="${BASH_REMATCH[1]}"
                [[ $path == */* ]] || continue
                dir="${path%/*}"
                owner="${layer_of[$dir]:-}"
                if [ -z "$owner" ]; then
                    if [ -n "${project_top[${dir%%/*}]:-}" ]; then
                        fail "$folder/${file##*/}: includes $path, which belongs to no library"
                    fi
                elif [ "$owner" != "$target" ] && ! declares "$target" "$owner"; then
                    fail "$folder/${file##*/}: includes $path of $owner, which $target does not declare in DEPS"
                fi
            elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(juce_[a-z_]+)/ ]]; then
                if ! declares "$target" orvala_juce; then
                    fail "$folder/${file##*/}: includes the JUCE module ${BASH_REMATCH[1]}, but $target does not declare orvala_juce"
                fi
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
    done
done

# Cycles: depth-first search over the declared dependencies between libraries of the list.
declare -A state # unset: not seen, 1: on the current path, 2: done
path=()
visit() {
    local target="$1" dep
    state[$target]=1
    path+=("$target")
    for dep in ${deps_of[$target]}; do
        [ -n "${folder_of[$dep]+x}" ] || continue
        if [ "${state[$dep]:-}" = 1 ]; then
            local cycle="" i started=0
            for i in "${path[@]}"; do
                [ "$i" = "$dep" ] && started=1
                [ "$started" = 1 ] && cycle+="$i -> "
            done
            fail "cycle of declared dependencies: $cycle$dep"
        elif [ -z "${state[$dep]:-}" ]; then
            visit "$dep"
        fi
    done
    unset 'path[${#path[@]}-1]'
    state[$target]=2
}
for target in "${layers[@]}"; do
    [ -n "${state[$target]:-}" ] || visit "$target"
done

if [ "$failures" -gt 0 ]; then
    echo "layer check: $failures offence(s)" >&2
    exit 1
fi
echo "layer check: ${#layers[@]} libraries, includes as declared, no cycle"
