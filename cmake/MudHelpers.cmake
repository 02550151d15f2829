# mud_add_test(NAME SOURCES a.cpp b.cpp LIBS x y [LABELS l] [HOSTS_BROWSER])
# One GoogleTest executable; every TEST becomes its own CTest entry. HOSTS_BROWSER matters to
# the sanitizer build (MUD_SANITIZE) only: the test's process, or a client it starts, runs Qt
# WebEngine (Chromium), which frees some objects with a size other than the one they were made
# with, deep in the library; that check of AddressSanitizer is off in these processes only.
include(GoogleTest)

# The test properties of a browser test, also for tests declared without mud_add_test.
set(MUD_BROWSER_TEST_PROPERTIES)
if(MUD_SANITIZE)
    set(MUD_BROWSER_TEST_PROPERTIES
        ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
endif()

function(mud_add_test name)
    cmake_parse_arguments(ARG "HOSTS_BROWSER" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE mudtest_support ${ARG_LIBS})
    set(marks)
    if(ARG_HOSTS_BROWSER)
        set(marks ${MUD_BROWSER_TEST_PROPERTIES})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${marks} LABELS "${ARG_LABELS}"
        DISCOVERY_MODE PRE_TEST)
endfunction()
