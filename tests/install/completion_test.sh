#!/usr/bin/env bash
# The shell completion of both programs, sourced from each FILE given (the source tree's, or the
# installed names) into a bash without bash-completion: each line is completed as the shell would
# at its end, and the candidates, sorted, must be the expected ones.
set -uo pipefail
for file in "$@"; do
  source "$file" || exit 1
done

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
mkdir "$pictures/maps" "$pictures/-dash"
touch "$pictures/coast.bmp" "$pictures/LAKE.PNG" "$pictures/River.Png" "$pictures/notes.txt" \
  "$pictures/bay map.bmp" "$pictures/maps/north.bmp"
cd "$pictures" || exit 1

# The candidates bash would offer for LINE, completed at its end, one line sorted.
candidates() {
  local line=$1
  local -a words
  read -ra words <<<"$line"
  [[ "$line" == *' ' ]] && words+=("")
  COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  local registration function
  registration=$(complete -p "${words[0]}") || return
  function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$registration")
  "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ' -
}

failures=0
# line | the candidates, sorted, space-separated (a name with a space is the one case with one)
cases=(
  "tidemoor-map con|convert"
  "tidemoor-map |--help --version convert inspect"
  "tidemoor-map -|--help --version"
  "tidemoor-map convert in.bmp out.bmp --wave n|N, NE, NW, North, North-East, North-West,"
  "tidemoor-map convert --wave N|N, NE, NW, North, North-East, North-West,"
  "tidemoor-map convert --wave north-|North-East, North-West,"
  "tidemoor-map convert --custom-wave s|S, SE, SW, South, South-East, South-West,"
  "tidemoor-map convert --wave |E, East, N, NE, NW, North, North-East, North-West, S, SE, SW, South, South-East, South-West, W, West,"
  "tidemoor-map convert --wave North,|"
  "tidemoor-map convert --wave x|"
  "tidemoor-map convert --remove-wave |"
  "tidemoor-map convert --format |bmp png"
  "tidemoor-map convert --s|--strict"
  "tidemoor-map convert a.bmp --|--blue-water --clean --clean-with --custom-wave --erase-last --fill --format --remove-wave --strict --wave"
  "tidemoor-map convert --cl|--clean --clean-with"
  "tidemoor-map convert --fill |land, water,"
  "tidemoor-map convert --fill W|water,"
  "tidemoor-map convert --fill water,|"
  "tidemoor-map convert --clean-with |"
  "tidemoor-map inspect --|--all --json --waves"
  "tidemoor-map convert |-dash LAKE.PNG River.Png bay map.bmp coast.bmp maps"
  "tidemoor-map convert --wave N,5,1,1 coast.bmp |-dash LAKE.PNG River.Png bay map.bmp coast.bmp maps"
  "tidemoor-map inspect c|coast.bmp"
  "tidemoor-map inspect maps/|maps/north.bmp"
  "tidemoor-map convert -- -|-dash"
  "tidemoor-map frob |"
  "tidemoor |-dash LAKE.PNG River.Png bay map.bmp coast.bmp maps"
  "tidemoor R|River.Png"
  "tidemoor -|--help --version"
  "tidemoor -- -|-dash"
)
for row in "${cases[@]}"; do
  line=${row%%|*}
  want=${row#*|}
  got=$(candidates "$line")
  if [[ "$got" != "$want" ]]; then
    printf 'FAIL "%s": got "%s", want "%s"\n' "$line" "$got" "$want"
    failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] && echo "completion: ${#cases[@]} lines complete as expected"
exit $((failures > 0))
