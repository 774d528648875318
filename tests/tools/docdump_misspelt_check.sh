#!/bin/sh
# Lists the misspelt words of English, French and German paragraphs with a
# fresh user folder, which gets its settings files from the system's
# dictionaries. Skips (77) without libhunspell or the dictionaries.
set -e
dump="$1"; out="$2"
for d in en_US fr_FR de_DE; do
    [ -f "/usr/share/hunspell/$d.dic" ] || { echo "skipped: no $d dictionary"; exit 77; }
done
ls /usr/lib/*/libhunspell-1.7.so.0 >/dev/null 2>&1 || { echo "skipped: no libhunspell"; exit 77; }
rm -rf "$out"; mkdir -p "$out/home" "$out/config"
cat > "$out/three.rtf" <<'RTF'
{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}
\pard\lang1033 The quick brown fox jumpd over the lazy dog.\par
\pard\lang1036 Le chat noir dort sur la maisonn du voisin.\par
\pard\lang1031 Der Hund l\'e4uft schnel \'fcber die Stra\'dfe.\par
}
RTF
HOME="$out/home" XDG_CONFIG_HOME="$out/config" "$dump" --misspelt "$out/three.rtf" > "$out/words.txt"
printf 'jumpd\nmaisonn\nschnel\n' > "$out/expected.txt"
cmp "$out/expected.txt" "$out/words.txt" || { echo "misspelt words differ:"; cat "$out/words.txt"; exit 1; }
ls "$out/home" -R | grep -q "English (United States).ssc" || { echo "no settings file was written"; exit 1; }
echo ok
