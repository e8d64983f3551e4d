#!/bin/sh
# world_in_bss_check.sh NM OBJDUMP EXECUTABLE -- the 113 KB world is built at
# start-up in zeroed memory (bss), not carried in the executable as
# initialised data. With symbols, the world must be nm's B; a stripped
# executable (the Release build links stripped) must have initialised data
# smaller than the world, so the world cannot be in it.
nm=$1 objdump=$2 exe=$3
if "$nm" "$exe" 2>/dev/null | grep -q .; then
    "$nm" "$exe" | grep -Eq '^[0-9a-f]+ B world$' && exit 0
    echo "world is not in the bss of $exe:" >&2
    "$nm" "$exe" | grep -E ' world$' >&2
    exit 1
fi
hex=$("$objdump" -h "$exe" | awk '$2 == ".data" { print $3 }')
[ -n "$hex" ] || { echo "no .data section in $exe" >&2; exit 1; }
bytes=$((0x$hex))
[ "$bytes" -lt 100000 ] && exit 0
echo "$exe carries $bytes bytes of initialised data: the world is back in it" >&2
exit 1
