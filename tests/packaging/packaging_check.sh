#!/bin/bash
# The installed tree and the Debian package, checked with the tools that desktops and
# distributions use on them. Each CTest test runs one check, named by the first argument.
# CTest gives the places and the expected names in the environment:
#   CMAKE, CPACK, BUILD  the tools and the build tree
#   ROOT                 the DESTDIR the project is installed into, with the prefix /usr
#   PACKAGES             where the .deb is made
#   APP_ID, VERSION, MAINTAINER
#   DATA                 the fixtures and their expected code
#   EXPECTED             the list of files an install holds
#   WEB_PAGE             the web page the install takes when it was built (make web)
set -euo pipefail
export LC_ALL=C.UTF-8

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
# CTest reports 77 as skipped (SKIP_RETURN_CODE), with this line in the test's output.
skip() {
    echo "SKIPPED: $*"
    exit 77
}
need() {
    command -v "$1" >/dev/null || fail "$1 is missing: install the Debian package $2 (make test does)"
}

scratch=$(mktemp -d)
cleanup() {
    rm -rf "$scratch"
}
trap cleanup EXIT

bin=$ROOT/usr/bin
share=$ROOT/usr/share
entry=$share/applications/$APP_ID.desktop
metainfo=$share/metainfo/$APP_ID.metainfo.xml
man1=$share/man/man1

# Files and links under a folder, relative to it, one a line, sorted.
tree_files() {
    (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
}

# A plain CMake build has no web page (only make web builds it), and its install leaves it out.
expected_files() {
    sed "s/@APP_ID@/$APP_ID/g" "$EXPECTED" |
        if [ -f "$WEB_PAGE" ]; then cat; else grep -vx usr/share/velabrin/velabrin.html; fi | sort
}

# The first value of a key in the desktop entry (it has one group).
entry_value() {
    sed -n "s/^$1=//p" "$entry" | head -n 1
}

the_package() {
    local debs=("$PACKAGES"/velabrin_"$VERSION"_*.deb)
    [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] ||
        fail "expected one velabrin_${VERSION}_*.deb in $PACKAGES, found: ${debs[*]}"
    echo "${debs[0]}"
}

# Runs a velabrin-convert on each table row "arguments|expected file", from inside DATA, where
# the rows' file names are.
convert_rows() {
    local program=$1
    shift
    local row arguments expected
    for row in "$@"; do
        arguments=${row%%|*}
        expected=${row#*|}
        # shellcheck disable=SC2086 # the row's arguments are words
        (cd "$DATA" && "$program" $arguments >"$scratch/code") ||
            fail "$program $arguments ended with status $?"
        cmp "$scratch/code" "$DATA/$expected" ||
            fail "$program $arguments does not write $expected byte for byte"
    done
}

convert_table=(
    "sample_picture.bmp|sample_c.txt"
    "--asm sample_picture.bmp|sample_asm.txt"
    # A PNG under a .bmp name goes through the toolkit's reader, which must come along.
    "--decimal --image-only sample_picture_png.bmp|sample_c_decimal_image_only.txt"
)

check_install() {
    rm -rf "$ROOT"
    DESTDIR=$ROOT "$CMAKE" --install "$BUILD" --prefix /usr >/dev/null
}

check_files() {
    diff <(expected_files) <(tree_files "$ROOT") ||
        fail "the install holds other files than $EXPECTED lists (< listed, > installed)"
    local wrong
    wrong=$(find "$bin" -type f ! -perm 755; find "$share" -type f ! -perm 644)
    [ -z "$wrong" ] || fail "programs must be 755 and data 644: $wrong"
}

check_desktop_entry() {
    need desktop-file-validate desktop-file-utils
    local report
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate has hints: $report"

    [ "$(entry_value Name)" = Velabrin ] || fail "the menu shows \"$(entry_value Name)\""
    local key program
    for key in Exec TryExec; do
        program=$(entry_value "$key")
        program=${program%% *}
        [ -x "$bin/$program" ] || fail "$key=$program is not an installed program"
    done
    for category in Development Electronics; do
        [[ ";$(entry_value Categories)" == *";$category;"* ]] || fail "not in the $category menu"
    done
    [ "$(entry_value Icon)" = "$APP_ID" ] || fail "Icon=$(entry_value Icon), not $APP_ID"
    local icon
    for icon in scalable/apps/$APP_ID.svg 32x32/apps/$APP_ID.png 48x48/apps/$APP_ID.png; do
        [ -f "$share/icons/hicolor/$icon" ] || fail "no icon hicolor/$icon"
    done
}

check_metainfo() {
    need appstreamcli appstream
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
    # The tree as a whole: the metadata together with the menu entry it launches.
    appstreamcli validate-tree --no-net "$ROOT" || fail "appstreamcli validate-tree"

    [ "$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")" = "$APP_ID" ] || fail "wrong <id>"
    local launchable
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [ -f "$share/applications/$launchable" ] || fail "launchable $launchable is not installed"
    local release
    release=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -n 1)
    [ "$release" = "$VERSION" ] || fail "the newest release is $release, not $VERSION"
    grep -q '<screenshot type="default">' "$metainfo" || fail "no default screenshot"
    local binary
    for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
        [ -x "$bin/$binary" ] || fail "<binary>$binary</binary> is not installed"
    done
}

# PNG: the eight-byte signature, then IHDR's width and height, big-endian, at byte 16.
png_size() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$1 is not a PNG"
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'
}

check_icons() {
    need xmllint libxml2-utils
    local size found
    for size in 32 48; do
        found=$(png_size "$share/icons/hicolor/${size}x$size/apps/$APP_ID.png")
        [ "$found" = "${size}x$size" ] || fail "the ${size}x$size icon is $found"
    done
    local svg=$share/icons/hicolor/scalable/apps/$APP_ID.svg
    xmllint --noout "$svg" || fail "$svg is not well-formed"
    local box
    box=$(xmllint --xpath 'string(/*[local-name()="svg"]/@viewBox)' "$svg")
    read -r _ _ width height <<<"$box"
    [ -n "$width" ] && [ "$width" = "$height" ] || fail "the SVG's viewBox \"$box\" is not square"
}

# A manual page's source, as man reads it from its compressed file.
man_page() {
    gzip -dc "$man1/$1.1.gz"
}

# The manual page's option list against the program's own --help.
documented_options() {
    man_page velabrin-convert | awk 'after_tp && /^\.BI? / { print $2 } { after_tp = /^\.TP/ }' |
        sed 's/\\-/-/g' | grep '^-' | sort -u
}

check_man_pages() {
    need groff groff-base
    local page warnings
    for page in velabrin velabrin-convert; do
        warnings=$(man_page "$page" | groff -k -man -ww -z 2>&1)
        [ -z "$warnings" ] || fail "groff warns on $page.1: $warnings"
    done

    local helped
    helped=$("$bin/velabrin-convert" --help | sed -n 's/^  \(-[-a-z]*\).*/\1/p' | sort -u)
    diff <({ echo "$helped"; echo "--"; } | sort -u) <(documented_options) ||
        fail "the manual's options differ from --help's (< --help, > manual)"

    # The examples run as written, on a picture named as they name it.
    local examples=$scratch/examples
    mkdir "$examples"
    cp "$DATA/sample_picture.bmp" "$examples/logo.bmp"
    cp "$DATA/sample_picture.bmp" "$examples/seta.bmp"
    cp "$DATA/prepare_photo.jpg" "$examples/foto.jpg"
    cp "$DATA/animation/dez_quadros.gif" "$examples/anima.gif"
    local line count=0
    while IFS= read -r line; do
        line=${line//\\-/-}
        # shellcheck disable=SC2086 # an example is words
        (cd "$examples" && PATH=$bin:$PATH $line >/dev/null) || fail "the example \"$line\" fails"
        count=$((count + 1))
    done < <(man_page velabrin-convert | sed -n '/^\.EX/,/^\.EE/{/^\.E[XE]/!p}')
    [ "$count" -gt 0 ] || fail "velabrin-convert.1 has no examples"
    cmp "$examples/logo.h" "$DATA/sample_c.txt" || fail "the C example writes other code"
    cmp "$examples/logo.inc" "$DATA/sample_asm_decimal_inverted_image_only.txt" ||
        fail "the assembler example writes other code"
    "$bin/velabrin-convert" "$examples/logo_lido.bmp" -o "$examples/logo_lido.h" &&
        cmp "$examples/logo_lido.h" "$DATA/sample_c.txt" ||
        fail "the picture that the decoding example writes converts to other code"
    [ -s "$examples/foto.h" ] || fail "the preparing example writes no code"
}

check_convert() {
    convert_rows "$bin/velabrin-convert" "${convert_table[@]}"
    [ "$("$bin/velabrin-convert" --version)" = "velabrin-convert $VERSION" ] ||
        fail "--version says \"$("$bin/velabrin-convert" --version)\""
}

check_links() {
    local program
    for program in "$bin"/*; do
        ! readelf -d "$program" | grep -E 'R(UN)?PATH' ||
            fail "$program keeps a library path from the build"
        ! ldd "$program" | grep 'not found' || fail "$program misses libraries"
    done
}

check_package() {
    need dpkg-shlibdeps dpkg-dev
    need file file
    rm -rf "$PACKAGES"
    local log
    log=$("$CPACK" --config "$BUILD/CPackConfig.cmake" -B "$PACKAGES" 2>&1) || fail "cpack: $log"
    the_package >/dev/null
}

check_package_contents() {
    local deb
    deb=$(the_package)
    diff <(expected_files) \
        <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort) ||
        fail "the package holds other files than an install (< installed, > packaged)"

    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = velabrin ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version), not $VERSION"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
        fail "Architecture: $(field Architecture)"
    [ "$(field Maintainer)" = "$MAINTAINER" ] || fail "Maintainer: $(field Maintainer)"
    [ -n "$(field Description)" ] && [ -n "$(field Homepage)" ] && [ -n "$(field Section)" ] ||
        fail "Description, Homepage or Section is empty"
    local depends library
    depends=", $(field Depends),"
    for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
        [[ "$depends" =~ ,\ "$library"[\ ,] ]] || fail "Depends lacks $library: $depends"
    done

    local unpacked=$scratch/unpacked
    dpkg-deb -x "$deb" "$unpacked"
    local program
    for program in "$unpacked"/usr/bin/*; do
        file "$program" | grep -q ', stripped' || fail "$program is not stripped"
    done
}

check_lintian() {
    command -v lintian >/dev/null || skip "lintian is missing (make test installs it)"
    local deb report
    deb=$(the_package)
    # CI runs the tests as root, which lintian would otherwise warn about.
    report=$(lintian --allow-root --fail-on error,warning "$deb" 2>&1) ||
        fail "lintian has errors or warnings on $deb: $report"
}

check_dpkg() {
    [ "$(id -u)" = 0 ] || skip "dpkg -i needs root (CI runs it as root)"
    [ "${VELABRIN_TEST_DPKG:-}" = 1 ] ||
        skip "installs into this machine's /usr only with VELABRIN_TEST_DPKG=1 (CI sets it)"
    local status
    status=$(dpkg-query -W -f='${db:Status-Status}' velabrin 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] ||
        skip "a velabrin package is already on this machine ($status); it is left alone"

    local deb
    deb=$(the_package)
    cleanup() {
        dpkg --purge velabrin >/dev/null 2>&1 || true
        rm -rf "$scratch"
    }
    local log
    log=$(dpkg -i "$deb" 2>&1) || fail "dpkg -i $deb: $log"

    diff <(expected_files) <(dpkg -L velabrin | sed 's|^/||' | while read -r path; do
        [ -d "/$path" ] || echo "$path"
    done | sort) || fail "dpkg -L differs from an install (< installed, > dpkg)"
    [ "$(sed -n 's/^Name=//p' "/usr/share/applications/$APP_ID.desktop")" = Velabrin ] ||
        fail "no Velabrin entry among the menu's applications"
    # From the system's PATH, as a user types it; /usr/local is left out in case a make install
    # put another velabrin-convert there.
    PATH=/usr/bin:/bin convert_rows velabrin-convert "${convert_table[@]}"

    dpkg -r velabrin >/dev/null || fail "dpkg -r velabrin"
    local path
    while read -r path; do
        [ ! -e "/$path" ] || fail "/$path is left after dpkg -r"
    done < <(expected_files)
}

case ${1:-} in
install | files | desktop_entry | metainfo | icons | man_pages | convert | links | package | \
    package_contents | lintian | dpkg)
    "check_$1"
    ;;
*)
    fail "unknown check \"${1:-}\""
    ;;
esac
