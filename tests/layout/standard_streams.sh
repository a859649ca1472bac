#!/usr/bin/env bash
# Checks that every program of ours opens its standard streams before
# anything else: the first statement of each main() under src/ and tools/ is
# the call of cli_open_standard_streams().
#   standard_streams.sh ROOT_DIR       prints each main that does not
#   standard_streams.sh --self-test    shows that such a main is caught
set -euo pipefail

check() {
  local root=$1 bad=0 file first count=0
  while IFS= read -r file; do
    count=$((count + 1))
    # The first line after the opening one that holds more than a brace or a
    # comment.
    first=$(awk '
      found && $0 !~ /^[[:space:]]*(\/\/.*)?$/ { print; exit }
      /^int main\(.*\)[[:space:]]*\{[[:space:]]*$/ { found = 1 }
    ' "$file")
    if ! grep -qE '^[[:space:]]*if \(!cli_open_standard_streams\(\)\) return ' <<<"$first"; then
      echo "${file#"$root"/}: main() does not begin with cli_open_standard_streams(): $first"
      bad=1
    fi
  done < <(grep -rlE '^int main\(' "$root/src" "$root/tools" --include='*.cpp' | sort)
  if [ $count = 0 ]; then
    echo "no main() found under $root/src and $root/tools"
    bad=1
  fi
  return $bad
}

if [ "${1:-}" = "--self-test" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/src/shell" "$tmp/tools/a"
  good='int main(int argc, char** argv) {\n    // first\n    if (!cli_open_standard_streams()) return cli_status_failure;\n    return 0;\n}\n'
  printf "$good" >"$tmp/src/shell/main.cpp"
  printf "$good" >"$tmp/tools/a/a.cpp"
  check "$tmp" >/dev/null || { echo "self-test: a clean tree was refused" && exit 1; }
  for wrong in 'int main(int argc, char** argv) {\n    return 0;\n}\n' \
    'int main(int argc, char** argv) {\n    std::vector<int> v;\n    if (!cli_open_standard_streams()) return 1;\n}\n' \
    'int main() {\n    cli_open_standard_streams();\n}\n'; do
    for where in src/shell/main.cpp tools/a/a.cpp; do
      rm -rf "$tmp/bad" && mkdir "$tmp/bad" && cp -r "$tmp/src" "$tmp/tools" "$tmp/bad"
      printf "$wrong" >"$tmp/bad/$where"
      if check "$tmp/bad" >/dev/null; then
        echo "self-test: not caught: $where with $wrong"
        exit 1
      fi
    done
  done
  echo "self-test: every main that does not open its streams first is caught"
  exit 0
fi

check "${1:?usage: standard_streams.sh ROOT_DIR | --self-test}"
echo "every main() opens its standard streams first"
