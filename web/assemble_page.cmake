# Puts the page's style, the engine and the page's scripts into the page's template, at its
# marker comments, making one file that needs nothing beside it.
file(READ ${TEMPLATE} page)
file(READ ${STYLE} style)
file(READ ${ENGINE} engine)
set(scripts "")
foreach(script IN LISTS SCRIPTS)
    file(READ ${script} text)
    # The page travels without the scripts' comment lines and indentation, a third of their
    # size. Both are safe to drop as long as no template literal's text spans a line break,
    # which the scripts keep to.
    string(REGEX REPLACE "\n[ \t]+" "\n" text "\n${text}")
    string(REGEX REPLACE "\n//[^\n]*" "" text "${text}")
    string(APPEND scripts "${text}\n")
endforeach()

# Inside an inline element the text ends at the first closing tag, wherever it stands.
foreach(part style engine scripts)
    string(TOLOWER "${${part}}" lowered)
    string(FIND "${lowered}" "</style" at_style)
    string(FIND "${lowered}" "</script" at_script)
    if(NOT at_style EQUAL -1 OR NOT at_script EQUAL -1)
        message(FATAL_ERROR "The page's ${part} holds a closing tag and would end its element early")
    endif()
endforeach()

foreach(marker style engine page)
    string(FIND "${page}" "<!-- velabrin:${marker} -->" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${TEMPLATE} has no <!-- velabrin:${marker} --> marker")
    endif()
endforeach()

# string(REPLACE) takes the replacement as it is, so nothing in the scripts is read as a pattern.
string(REPLACE "<!-- velabrin:style -->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!-- velabrin:engine -->" "<script>\n${engine}</script>" page "${page}")
string(REPLACE "<!-- velabrin:page -->" "<script type=\"module\">\n${scripts}</script>" page
       "${page}")
file(WRITE ${OUTPUT} "${page}")
