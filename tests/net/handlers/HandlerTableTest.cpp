#include "net/handlers/HandlerTable.h"

#include "net/handlers/MessageHandlerFactory.h"
#include "support/ProtocolCodes.h"
#include "tests/net/DebugLog.h"

#include <gtest/gtest.h>

using Manager::Factories::HandlerTable;
using Manager::Factories::MessageHandlerFactory;

namespace {

// Every code the game server may send, as the protocol lists them: 32 codes, 32 handlers.
using TestSupport::kProtocolCodes;

TEST(HandlerTable, EveryCodeTheServerSendsHasAHandlerAndNoOtherIsRegistered)
{
    ASSERT_EQ(std::size(kProtocolCodes), 32u);
    Platform::Engine engine;
    DebugLog log;
    const MessageHandlerFactory factory(HandlerTable::Entries());
    for (const char *code : kProtocolCodes) {
        const QString name = QString::fromUtf8(code);
        EXPECT_NE(factory.GetHandler(name), nullptr) << "no handler for code " << code;
        // A line of the code is handled, never dropped as unknown.
        const QString line = QStringLiteral(R"({"code":"%1","msg":""})").arg(name);
        EXPECT_NE(factory.Dispatch(line), MessageHandlerFactory::DispatchResult::NoHandler) << code;
    }
    EXPECT_EQ(log.CountStartingWith("No handler found for message code"), 0);
    EXPECT_EQ(factory.HandlerCount(), std::size(kProtocolCodes))
        << "a registered code that the server never sends";
}

} // namespace
