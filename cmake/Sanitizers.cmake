# MUD_SANITIZE: every target of the build compiled and linked with AddressSanitizer and
# UndefinedBehaviorSanitizer. Undefined behaviour aborts instead of printing and going on, so a
# report always fails the test that caused it. Use a build folder of its own (./test --sanitize).
option(MUD_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(MUD_SANITIZE)
    set(MUD_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_compile_options(${MUD_SANITIZE_FLAGS})
    add_link_options(${MUD_SANITIZE_FLAGS})
    # -O1 is the level the sanitizers are made for, and line tables are all a report's stack
    # needs: this builds in about half the time of -O2 -g, and the tests are no slower to run.
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
endif()
