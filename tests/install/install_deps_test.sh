#!/usr/bin/env bash
# scripts/install-deps as a user without sudo, with sudo, and with nothing missing. The package
# database is a fake dpkg-query that reports MISSING as not installed; PATH holds only the fakes
# and what the script needs, so a sudo elsewhere on the machine is not found. Run by root (as CI
# does), the script runs as nobody: its check of the user is the real one.
set -uo pipefail
script=$1
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT
chmod 755 "$fakes"
cp "$script" "$fakes/install-deps"
mkdir "$fakes/bin" "$fakes/bin-sudo"
ln -s "$(command -v bash)" "$fakes/bin/bash"
ln -s "$(command -v id)" "$fakes/bin/id"
cat >"$fakes/bin/dpkg-query" <<'FAKE'
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE
[ "$3" = "$MISSING" ] && exit 1
printf 'install ok installed'
FAKE
# apt-get and sudo say that they were called, and succeed.
printf '#!/bin/sh\necho "called: apt-get $*" >&2\n' >"$fakes/bin/apt-get"
printf '#!/bin/sh\necho "called: sudo $1" >&2\nexec "$@"\n' >"$fakes/bin-sudo/sudo"
chmod 755 "$fakes/bin"/* "$fakes/bin-sudo/sudo" "$fakes/install-deps"

as_user=()
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

failures=0
# name | PATH | missing package | expected status | a pattern stderr must match in full
cases=(
  "no sudo|$fakes/bin|xvfb|1|install-deps: xvfb missing and sudo not found: run 'make deps' as root, or install sudo"
  "sudo|$fakes/bin-sudo:$fakes/bin|xvfb|0|called: sudo apt-get
called: apt-get update -qq
called: sudo apt-get
called: apt-get install -y -qq --no-install-recommends xvfb"
  "nothing missing|$fakes/bin|none|0|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name path missing status expected <<<"${row%%$'\n'*}"
  [[ "$row" == *$'\n'* ]] && expected+=$'\n'"${row#*$'\n'}"
  err=$(cd "$fakes" && "${as_user[@]}" env -i PATH="$path" MISSING="$missing" \
    "$fakes/bin/bash" "$fakes/install-deps" 2>&1 >/dev/null)
  got=$?
  if [[ $got -ne $status || "$err" != "$expected" ]]; then
    printf 'FAIL %s: status %s (want %s), stderr:\n%s\nwant:\n%s\n' \
      "$name" "$got" "$status" "$err" "$expected"
    failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] && echo "install-deps: ${#cases[@]} cases pass"
exit $((failures > 0))
