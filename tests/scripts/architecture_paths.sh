#!/usr/bin/env bash
# Whether ARCHITECTURE.md still matches the tree: every path it names in backticks exists (a
# pattern with * matches at least one file), and every folder under src/ that holds code is named.
# Run it after moving files between rooms. Usage: tests/scripts/architecture_paths.sh [root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
doc=$root/ARCHITECTURE.md
[ -f "$doc" ] || { echo "no $doc" >&2; exit 1; }
missing=0

# Paths are written from the root. Tokens with a blank, a backslash or <...> are no paths (code,
# the program's own file names, placeholders); nor is anything under a build folder.
while IFS= read -r token; do
  case $token in
    *' '* | *\\* | *'<'* | build/* | build-*) continue ;;
  esac
  case $token in
    */* | *.cpp | *.h | *.c | *.cmake | *.sh | CMakeLists.txt | README.md) ;;
    *) continue ;;
  esac
  if [[ $token == *'*'* ]]; then
    compgen -G "$root/$token" >/dev/null || { echo "ARCHITECTURE.md: nothing matches $token"; missing=1; }
  elif [ ! -e "$root/$token" ]; then
    echo "ARCHITECTURE.md: $token does not exist"
    missing=1
  fi
done < <(grep -o '`[^`]*`' "$doc" | tr -d '`' | sort -u)

while IFS= read -r folder; do
  rel=${folder#"$root"/}
  grep -qF "\`$rel/\`" "$doc" || grep -qF "\`$rel\`" "$doc" ||
    { echo "ARCHITECTURE.md: $rel holds code and is not named"; missing=1; }
done < <(find -H "$root/src" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -printf '%h\n' | sort -u)

exit $missing
