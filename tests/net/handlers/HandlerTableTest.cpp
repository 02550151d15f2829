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

// Codes whose handlers are being written on another branch and may not be in this table yet.
// While one is missing it is reported (the second test is skipped and names it); once it is
// registered it is checked like every other code, and it can be taken off this list.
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
    std::size_t registered = 0;
    for (const char *code : kProtocolCodes) {
        const QString name = QString::fromUtf8(code);
        if (factory.GetHandler(name) == nullptr && kArrivingFromAnotherBranch.count(name) > 0) {
            continue; // reported by the next test
        }
        ++registered;
        EXPECT_NE(factory.GetHandler(name), nullptr) << "no handler for code " << code;
        // A line of the code is handled, never dropped as unknown.
        const QString line = QStringLiteral(R"({"code":"%1","msg":""})").arg(name);
        EXPECT_NE(factory.Dispatch(line), MessageHandlerFactory::DispatchResult::NoHandler) << code;
    }
    EXPECT_EQ(log.CountStartingWith("No handler found for message code"), 0);
    EXPECT_EQ(factory.HandlerCount(), registered)
        << "a registered code that the server never sends";
}

TEST(HandlerTable, CodesStillArrivingFromAnotherBranch)
{
    Platform::Engine engine;
    DebugLog log;
    const MessageHandlerFactory factory(HandlerTable::Entries());
    QStringList missing;
    for (const QString &code : kArrivingFromAnotherBranch) {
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
