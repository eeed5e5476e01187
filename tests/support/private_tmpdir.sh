#!/usr/bin/env bash
# Runs one test command with a temporary folder of its own as TMPDIR:
#   private_tmpdir.sh PROGRAM [ARG...]
# The folder is made under the inherited TMPDIR (else /tmp) and removed when
# the command passed; when it failed it is kept and named on standard error.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/kvex-test.XXXXXX") || exit 1
TMPDIR=$dir "$@"
rc=$?
if [ "$rc" -eq 0 ]; then
  rm -rf "$dir"
else
  echo "files of the failed run kept in $dir" >&2
fi
exit "$rc"
