#!/bin/sh
# Counts the mutable file-scope variables of the program's libraries: the
# data symbols that nm finds in writable sections (.data, .bss, not
# .data.rel.ro) of a build's static libraries, without function-local
# statics, guard variables and the compiler's and sanitizers' own.
#   scripts/count-globals.sh [build dir] [-v]
build=${1:-build/test}
list=$(mktemp)
for lib in "$build"/libzrv_*.a; do
    nm -C --defined-only --format=sysv "$lib" 2>/dev/null |
        awk -F'|' -v lib="$(basename "$lib" .a)" '
            $4 ~ /OBJECT/ && $7 ~ /^\.(data|bss)/ && $7 !~ /rel\.ro/ {
                name = $1; sub(/ +$/, "", name); gsub(/\(anonymous namespace\)/, "{anon}", name)
                print lib " " name }' |
        grep -v -e ' __' -e ' \.' -e 'guard variable' -e ' QtPrivate::' -e ')::' -e ') const::' -e ' DW\.ref' -e 'vtable for' -e 'typeinfo'
done | sort -u > "$list"
if [ "$2" = "-v" ]; then cat "$list"; fi
awk '{ n[$1]++ } END { for (l in n) printf "%-22s %d\n", l, n[l] }' "$list" | sort
echo "total $(wc -l < "$list")"
rm -f "$list"
