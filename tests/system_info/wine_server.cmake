# Sets up the build's Wine prefix and keeps its server running for the tests, or ends it:
#   cmake -DWINE=<loader> -DWINESERVER=<server> -DPREFIX=<folder> -DACTION=start|stop -P ...
#
# The server and the services it starts inherit the output of the program that first needed
# them. Left to the tests, that is CTest's pipe, which CTest then waits on for seconds after
# every test; started here, they write nowhere and stay up between tests. An idle server
# still ends by itself, a minute after its last program, should the stop never come.
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} -all)
# No dialogs offering to install Mono or Gecko: the tests are console programs.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")

function(quietly)
    execute_process(COMMAND ${ARGN} INPUT_FILE /dev/null OUTPUT_FILE /dev/null
                    ERROR_FILE /dev/null RESULT_VARIABLE result)
    set(result ${result} PARENT_SCOPE)
endfunction()

if(ACTION STREQUAL "stop")
    quietly(${WINESERVER} -k)
    return()
endif()

# Only a new prefix takes long (wineboot); once made it is kept for later builds.
if(NOT EXISTS "${PREFIX}/velabrin-prefix-ready")
    file(MAKE_DIRECTORY "${PREFIX}")
    quietly(${WINE} wineboot --init)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "wineboot --init in ${PREFIX} failed: ${result}")
    endif()
    quietly(${WINESERVER} -w)
    file(TOUCH "${PREFIX}/velabrin-prefix-ready")
endif()

# A server already running may be one that ends as soon as it is idle: replace it.
quietly(${WINESERVER} -k)
quietly(${WINESERVER} -p60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wineserver -p60 for ${PREFIX} failed: ${result}")
endif()
# One program, so that the services every later one needs are started now, quietly.
quietly(${WINE} cmd.exe /c exit 0)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "a first program in ${PREFIX} failed: ${result}")
endif()
