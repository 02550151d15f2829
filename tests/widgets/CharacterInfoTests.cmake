# The character information panel from its real templates, and the codes that feed it through
# the real registry, over a loopback connection. Included from this folder's list.
mud_add_test(test_character_info
    SOURCES CharacterInfoTest.cpp
            ${PROJECT_SOURCE_DIR}/tests/net/handlers/HandlermyscoreTest.cpp
    LIBS mudgame_widgets mudgame_handlers mudgame_net mudgame_text mudgame_popups Qt6::Network)
target_include_directories(test_character_info PRIVATE ${PROJECT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/tests/widgets)
