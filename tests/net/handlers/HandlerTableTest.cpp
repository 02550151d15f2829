#include "net/handlers/HandlerTable.h"

#include "net/handlers/MessageHandlerFactory.h"
#include "tests/net/DebugLog.h"

#include <gtest/gtest.h>
#include <set>

using Manager::Factories::HandlerTable;
using Manager::Factories::MessageHandlerFactory;

namespace {

// Every code the game server may send, as the protocol lists them: 32 codes, 32 handlers.
const char *const kProtocolCodes[] = {
    "0",
    "001",
    "002",
    "003",
    "004",
    "007",
    "008",
    "009",
    "012",
    "020",
    "022",
    "100",
    "200",
    "405",
    "all_family",
    "beibao_system",
    "day_quest",
    "equip_ui",
    "family_layout",
    "fight_end",
    "fight_start",
    "game_shop",
    "man_base_info",
    "myscore",
    "new_player_quest",
    "remove_world_object_button",
    "skills_popup",
    "update_obj_data",
    "world_object_button",
    "导航弹窗",
    "弹窗1",
    "招式",
};

// Codes whose handlers are being written on another branch and are not in this table yet. A
// code leaves this list when its handler arrives; the second test fails while a code that is
// registered is still listed here.
const std::set<QString> kArrivingFromAnotherBranch = {
    QStringLiteral("equip_ui"),
    QStringLiteral("招式"),
};

TEST(HandlerTable, EveryCodeTheServerSendsHasAHandlerAndNoOtherIsRegistered)
{
    ASSERT_EQ(std::size(kProtocolCodes), 32u);
    Platform::Engine engine;
    DebugLog log;
    const MessageHandlerFactory factory(HandlerTable::Entries());
    std::size_t expected = 0;
    for (const char *code : kProtocolCodes) {
        const QString name = QString::fromUtf8(code);
        if (kArrivingFromAnotherBranch.count(name) > 0) {
            continue; // reported by the next test
        }
        ++expected;
        EXPECT_NE(factory.GetHandler(name), nullptr) << "no handler for code " << code;
        // A line of the code is handled, never dropped as unknown.
        const QString line = QStringLiteral(R"({"code":"%1","msg":""})").arg(name);
        EXPECT_NE(factory.Dispatch(line), MessageHandlerFactory::DispatchResult::NoHandler) << code;
    }
    EXPECT_EQ(log.CountStartingWith("No handler found for message code"), 0);
    std::size_t arrived = 0;
    for (const QString &code : kArrivingFromAnotherBranch) {
        arrived += factory.GetHandler(code) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(factory.HandlerCount(), expected + arrived)
        << "a registered code that the server never sends";
}

TEST(HandlerTable, CodesStillArrivingFromAnotherBranch)
{
    Platform::Engine engine;
    DebugLog log;
    const MessageHandlerFactory factory(HandlerTable::Entries());
    QStringList missing;
    for (const QString &code : kArrivingFromAnotherBranch) {
        EXPECT_EQ(factory.GetHandler(code), nullptr)
            << "code " << code.toStdString() << " has its handler now: take it off the list";
        if (factory.GetHandler(code) == nullptr) {
            missing << code;
        }
    }
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "not yet handled, waiting for their branch: "
                     << missing.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
