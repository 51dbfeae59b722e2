#!/bin/sh
# Writes grande.bdf: the public-domain X11 misc-fixed 7x14 font (ISO 10646) cut to the characters
# every font of ours has (printable ASCII and what Portuguese writes with). Run once, by hand, on a
# Debian machine with xfonts-base and pcf2bdf (both in the Makefile's TEST_PACKAGES); the build
# reads the committed grande.bdf and needs neither.
#     sh font/fonts/cut_misc_fixed.sh > font/fonts/grande.bdf
set -eu

pcf=${PCF:-/usr/share/fonts/X11/misc/7x14.pcf.gz}
version=$(dpkg-query -W -f '${Version}' xfonts-base 2>/dev/null || echo "?")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gzip -dc "$pcf" > "$work/font.pcf"
pcf2bdf -o "$work/font.bdf" "$work/font.pcf"

# DefaultCharacters(): 0x20-0x7E, then ª ° º and the accented letters, by code point.
wanted="$(seq 32 126) 170 176 186 192 193 194 195 199 201 202 205 211 212 213 218 220 \
224 225 226 227 231 233 234 237 243 244 245 250 252"

awk -v wanted="$wanted" -v source="$(basename "$pcf")" -v version="$version" '
BEGIN {
    n = split(wanted, list, /[ \n]+/)
    for (i = 1; i <= n; ++i) if (list[i] != "") keep[list[i]] = 1
}
# Header up to the first glyph: licence and origin first, the glyph count once it is known.
!inglyphs && /^STARTFONT/ {
    print
    print "COMMENT Velabrin'"'"'s font \"grande\": the X11 misc-fixed font " source " (Debian xfonts-base " version "),"
    print "COMMENT converted with pcf2bdf and cut to printable ASCII and the Portuguese letters"
    print "COMMENT and signs by font/fonts/cut_misc_fixed.sh. Its licence, as misc-fixed states it:"
    print "COMMENT Public domain font.  Share and enjoy."
    next
}
!inglyphs && /^CHARS / { next }
# The default glyph (a box at 0) is cut: a space stands in.
!inglyphs && /^DEFAULT_CHAR / { header = header "DEFAULT_CHAR 32\n"; next }
!inglyphs && /^STARTCHAR/ { inglyphs = 1 }
!inglyphs { if ($0 != "") header = header $0 "\n"; next }
/^STARTCHAR/ { glyph = $0 "\n"; next }
/^ENCODING/ { code = $2 }
/^ENDCHAR/ {
    if (code in keep) { glyphs = glyphs glyph $0 "\n"; ++count }
    glyph = ""; next
}
/^ENDFONT/ { next }
{ if (glyph != "" || $0 != "") glyph = glyph $0 "\n" }
END {
    printf "%s", header
    print "CHARS " count
    printf "%s", glyphs
    print "ENDFONT"
}' "$work/font.bdf"
