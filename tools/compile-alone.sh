#!/usr/bin/env bash
# Compiles every source that a build tree compiles inside a batch (see
# tv_unity in CMakeLists.txt) on its own, syntax only, with its batch's
# flags. Inside a batch a source sees what the sources before it included:
# one that forgets a header still compiles there, and breaks once a new
# source moves the batches. Run by the long runs (tools/long-tests.sh);
# alone: tools/compile-alone.sh [build tree] (build/test by default, which
# must have been configured). Exits non-zero and names each source that
# does not compile alone.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
commands=$build/compile_commands.json
[ -f "$commands" ] || { echo "no $commands: configure $build first" >&2; exit 2; }

list=$(mktemp)
trap 'rm -f "$list"' EXIT
# One line per batched source: its batch's command, a tab, the source.
# compile_commands.json lists "command" before "file" in each entry.
grep -o '"command": "\([^"\\]\|\\.\)*"' "$commands" | sed 's/^"command": "//; s/"$//; s/\\\(.\)/\1/g' |
  while IFS= read -r command; do
    batch=${command##* -c }
    case "$batch" in */unity/*/batch*.cpp) ;; *) continue ;; esac
    flags=${command% -o *}
    sed -n 's/^#include "\(.*\.cpp\)"$/\1/p' "$batch" | while IFS= read -r source; do
      printf '%s\t%s\n' "$flags" "$source"
    done
  done > "$list"

count=$(wc -l < "$list")
jobs=$(nproc)
failed=$(
  while IFS=$'\t' read -r flags source; do
    printf '%s\0%s\0' "$flags" "$source"
  done < "$list" |
    xargs -0 -n 2 -P "$jobs" sh -c 'eval "$1 -fsyntax-only -w \"\$2\"" > /dev/null 2>&1 || echo "$2"' sh |
    sort
)
if [ -n "$failed" ]; then
  echo "These sources compile only inside their batch (each needs an include of its own):"
  echo "$failed"
  exit 1
fi
echo "All $count batched sources compile alone."
