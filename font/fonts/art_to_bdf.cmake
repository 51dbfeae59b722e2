# Writes the BDF font of our hand-drawn glyphs (pequena.txt) to BDF, or with -DCHECK=ON fails
# when BDF is not what ART makes, so the two cannot part:
#     cmake -DART=pequena.txt -DBDF=pequena.bdf [-DCHECK=ON] -P art_to_bdf.cmake
# CMake rather than a script language: every machine that builds the program has it.
cmake_minimum_required(VERSION 3.25)

set(columns 5) # drawn; the advance adds the blank column after them
set(advance 6)
set(rows 8)
set(ascent 7)
math(EXPR descent "${rows} - ${ascent}")

if(NOT ART OR NOT BDF)
    message(FATAL_ERROR "usage: cmake -DART=glyphs.txt -DBDF=font.bdf [-DCHECK=ON] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

# Only the glyph headers and their rows: anything else in the art is commentary.
file(STRINGS "${ART}" lines REGEX "^(U\\+[0-9A-F]+ [A-Za-z0-9]+|[#.]+)$")

set(glyphs "")
set(count 0)
set(row ${rows})
set(glyph_line "")
foreach(line IN LISTS lines)
    if(line MATCHES "^U\\+([0-9A-F]+) ([A-Za-z0-9]+)$")
        if(NOT row EQUAL rows)
            message(FATAL_ERROR "${ART}: ${glyph_line} has ${row} rows, not ${rows}")
        endif()
        set(glyph_line "${line}")
        math(EXPR code "0x${CMAKE_MATCH_1}")
        string(APPEND glyphs "STARTCHAR ${CMAKE_MATCH_2}\nENCODING ${code}\n"
               "SWIDTH 750 0\nDWIDTH ${advance} 0\nBBX ${columns} ${rows} 0 -${descent}\nBITMAP\n")
        set(row 0)
        math(EXPR count "${count} + 1")
        continue()
    endif()
    string(LENGTH "${line}" length)
    if(glyph_line STREQUAL "" OR NOT length EQUAL columns OR row EQUAL rows)
        message(FATAL_ERROR "${ART}: a row of ${columns} columns out of place after '${glyph_line}': ${line}")
    endif()
    # BDF rows are hexadecimal, the leftmost pixel in the first byte's high bit.
    set(value 0)
    foreach(x RANGE 0 4)
        string(SUBSTRING "${line}" ${x} 1 pixel)
        if(pixel STREQUAL "#")
            math(EXPR value "${value} | (0x80 >> ${x})")
        endif()
    endforeach()
    math(EXPR value "${value}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${value}" 2 -1 digits)
    string(TOUPPER "${digits}" digits)
    string(LENGTH "${digits}" length)
    if(length EQUAL 1)
        set(digits "0${digits}")
    endif()
    string(APPEND glyphs "${digits}\n")
    math(EXPR row "${row} + 1")
    if(row EQUAL rows)
        string(APPEND glyphs "ENDCHAR\n")
    endif()
endforeach()
if(NOT row EQUAL rows)
    message(FATAL_ERROR "${ART}: ${glyph_line} has ${row} rows, not ${rows}")
endif()

set(font "STARTFONT 2.1
COMMENT Velabrin's own small font, drawn for 84 x 48 LCDs: 5 x 7 letters in a 6 x 8 cell,
COMMENT every glyph 6 columns wide, the sixth blank. The baseline is under row 6: ascent 7,
COMMENT descent 1, so that g j p q y and the cedilla fit in row 7.
COMMENT Written by font/fonts/art_to_bdf.cmake from font/fonts/pequena.txt: edit that.
FONT -Velabrin-Pequena-Medium-R-Normal--8-80-75-75-C-60-ISO10646-1
SIZE 8 75 75
FONTBOUNDINGBOX ${columns} ${rows} 0 -${descent}
STARTPROPERTIES 6
FAMILY_NAME \"Pequena\"
SPACING \"C\"
PIXEL_SIZE ${rows}
DEFAULT_CHAR 32
FONT_ASCENT ${ascent}
FONT_DESCENT ${descent}
ENDPROPERTIES
CHARS ${count}
${glyphs}ENDFONT
")

if(CHECK)
    file(READ "${BDF}" written)
    if(NOT written STREQUAL font)
        message(FATAL_ERROR "${BDF} is not what ${ART} draws: write it again with "
                            "cmake -DART=${ART} -DBDF=${BDF} -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
else()
    file(WRITE "${BDF}" "${font}")
endif()
