#!/bin/sh
# Builds the reader's test for s390x (big-endian) and runs it under qemu-user.
#   big_endian_test.sh TEST_SOURCE INCLUDE_DIR OUTPUT
# Exits 77 (skipped) when the cross compiler or qemu-user is missing: scripts/install-deps.sh
# --tests installs both.
set -eu
if ! command -v s390x-linux-gnu-gcc >/dev/null || ! command -v qemu-s390x >/dev/null; then
  echo "s390x-linux-gnu-gcc or qemu-s390x is not installed" >&2
  exit 77
fi
s390x-linux-gnu-gcc -std=c99 -pedantic -Wall -Wextra -Werror -O2 -static -I"$2" "$1" -o "$3"
# The compiler's own word that the host is big-endian, so the run proves something.
printf '#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__\n#error not big-endian\n#endif\n' | s390x-linux-gnu-gcc -E - >/dev/null
qemu-s390x "$3"
