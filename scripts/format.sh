#!/usr/bin/env bash
# Formats the C++ sources as .clang-format says, with the clang-format of
# Debian 12 (version 14), or with --check only says which files are not.
#   scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format-14}
command -v "$clang_format" >/dev/null || {
  echo "format.sh: $clang_format is missing (scripts/setup.sh installs it)" >&2
  exit 2
}

# Every C++ file git knows of, committed or not, ignored ones left out;
# without git, the tree less its build folders.
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi

if [ "${1:-}" = "--check" ]; then
  # One run over all the files; each misformatted place is reported as
  # "file:line:column: error: ...".
  result=0
  report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1) || result=$?
  bad=$(sed -nE 's/^(.+\.(cpp|h)):[0-9]+:[0-9]+: (error|warning): .*/\1/p' <<<"$report" | sort -u)
  if [ $result -ne 0 ] && [ -z "$bad" ]; then
    echo "format.sh: $clang_format failed:"
    echo "$report"
    exit 1
  fi
  if [ -n "$bad" ]; then
    echo "format.sh: not formatted as .clang-format says (scripts/format.sh fixes them):"
    sed 's/^/  /' <<<"$bad"
    exit 1
  fi
  echo "format.sh: all ${#files[@]} C++ files formatted"
else
  "$clang_format" -i "${files[@]}"
fi
