# mud_add_test(NAME SOURCES a.cpp b.cpp LIBS x y [DISCOVER_TIMEOUT s])
# One GoogleTest executable; every TEST becomes its own CTest entry.
include(GoogleTest)
function(mud_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE mudtest_support ${ARG_LIBS})
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${ARG_LABELS}"
        DISCOVERY_MODE PRE_TEST)
endfunction()
