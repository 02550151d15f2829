# The character card and the command buttons from their real templates, and the card codes
# through the real registry, over a loopback connection. Included from this folder's list.
set(CARD_CODES ${PROJECT_SOURCE_DIR}/tests/net/handlers)
mud_add_test(test_card
    SOURCES CardTest.cpp CardCommandButtonsTest.cpp
            ${CARD_CODES}/Handler001Test.cpp ${CARD_CODES}/Handler008Test.cpp
            ${CARD_CODES}/Handler009Test.cpp ${CARD_CODES}/Handler020Test.cpp
            ${CARD_CODES}/Handlerman_base_infoTest.cpp
    LIBS mudgame_widgets mudgame_handlers mudgame_net mudgame_text mudgame_popups Qt6::Network)
target_include_directories(test_card PRIVATE ${PROJECT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/tests/widgets)
