# mud_add_test(NAME SOURCES a.cpp b.cpp LIBS x y [LABELS l] [HOSTS_BROWSER] [SHOWS_WINDOW])
# One GoogleTest executable; every TEST becomes its own CTest entry. Two marks matter to the
# sanitizer build (MUD_SANITIZE) only:
#   HOSTS_BROWSER  the test's process, or a client it starts, runs Qt WebEngine (Chromium), which
#                  frees some objects with a size other than the one they were made with: that
#                  check of AddressSanitizer is off in these processes only.
#   SHOWS_WINDOW   a client it starts opens a real window on an X server: Mesa's GL driver is
#                  unloaded before the leak report, and only the full unwinder names the library
#                  it came through (scripts/lsan.supp), so these processes use it.
include(GoogleTest)

# The AddressSanitizer options of each mark, and the test properties of a browser test for
# tests declared without mud_add_test.
set(MUD_BROWSER_ASAN_OPTIONS new_delete_type_mismatch=0)
set(MUD_WINDOW_ASAN_OPTIONS fast_unwind_on_malloc=0)
set(MUD_BROWSER_TEST_PROPERTIES)
if(MUD_SANITIZE)
    set(MUD_BROWSER_TEST_PROPERTIES
        ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::${MUD_BROWSER_ASAN_OPTIONS}")
endif()

function(mud_add_test name)
    cmake_parse_arguments(ARG "HOSTS_BROWSER;SHOWS_WINDOW" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE mudtest_support ${ARG_LIBS})
    set(options)
    if(ARG_HOSTS_BROWSER)
        string(APPEND options ":${MUD_BROWSER_ASAN_OPTIONS}")
    endif()
    if(ARG_SHOWS_WINDOW)
        string(APPEND options ":${MUD_WINDOW_ASAN_OPTIONS}")
    endif()
    set(marks)
    if(MUD_SANITIZE AND options)
        set(marks ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append:${options}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${marks} LABELS "${ARG_LABELS}"
        DISCOVERY_MODE PRE_TEST)
endfunction()
