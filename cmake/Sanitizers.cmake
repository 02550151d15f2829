# MUD_SANITIZE: every target of the build compiled and linked with AddressSanitizer and
# UndefinedBehaviorSanitizer. Undefined behaviour aborts instead of printing and going on, so a
# report always fails the test that caused it. Use a build folder of its own (./test --sanitize).
option(MUD_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(MUD_SANITIZE)
    set(MUD_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_compile_options(${MUD_SANITIZE_FLAGS})
    add_link_options(${MUD_SANITIZE_FLAGS})
endif()
