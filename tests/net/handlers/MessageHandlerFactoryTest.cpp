/*
 * Checks how the factory derives codes from handler type names, reads a code from each incoming
 * line and picks the handler registered under it. The test handlers write to one shared Inbox,
 * where a letter tells which of them was called and the stored text shows what it was given. Both
 * fixtures build a factory from kEntries and empty the Inbox before each test. The dispatch result
 * separates a handled line from an unknown code, an unusable code and a handler that threw.
 */
#include "net/handlers/MessageHandlerFactory.h"

#include "tests/net/DebugLog.h"
#include "net/MessageEnvelope.h"
#include "net/handlers/HandlerTable.h"

#include <gtest/gtest.h>
#include <stdexcept>

#include <QJsonDocument>
#include <QJsonObject>

using Manager::Factories::HandlerTable;
using Manager::Factories::IMessageHandler;
using Manager::Factories::MessageEnvelope;
using Manager::Factories::MessageHandlerFactory;
using Result = MessageHandlerFactory::DispatchResult;

namespace {

struct Received
{
    QString handler;
    QString json;
};
std::vector<Received> &Inbox()
{
    // Handlers are created from the table without arguments, so they cannot be given a destination
    // and share this one. It lasts for the whole process, which is why the fixtures clear it.
    static std::vector<Received> inbox;
    return inbox;
}

// Handlers written for the tests: they keep what they were handed.
template <char... Name> class Recorder final : public IMessageHandler
{
public:
    void Handle(const QString &message) override
    {
        // The added zero ends the text, since fromLatin1 is given no length.
        static constexpr char kName[] = {Name..., '\0'};
        Inbox().push_back({QString::fromLatin1(kName), message});
    }
};
// Builds normally and fails on each call; Unbuildable below fails while it is being created.
class Thrower final : public IMessageHandler
{
public:
    void Handle(const QString &) override { throw std::runtime_error("msg is missing"); }
};
class Unbuildable final : public IMessageHandler
{
public:
    Unbuildable() { throw std::runtime_error("no screen to feed"); }
    void Handle(const QString &) override {}
};

// The code is what remains once the leading "Handler" is removed, even when it is doubled: the
// last entry becomes "200", not "Handler200". Six entries therefore give five codes.
const HandlerTable::Entry kEntries[] = {
    {"Handler0", &HandlerTable::Make<Recorder<'A'>>},
    {"Handler003", &HandlerTable::Make<Recorder<'B'>>},
    {"Handler200", &HandlerTable::Make<Recorder<'C'>>},
    {"Handler弹窗1", &HandlerTable::Make<Recorder<'D'>>},
    {"Handler405", &HandlerTable::Make<Thrower>},
    {"HandlerHandler200", &HandlerTable::Make<Recorder<'E'>>}, // replaces C under "200"
};

class Dispatch : public ::testing::Test
{
protected:
    void SetUp() override { Inbox().clear(); }
    Platform::Engine engine;
    // Members are constructed in the order declared, so the log must stand before the factory to
    // catch its registration lines.
    DebugLog log;
    MessageHandlerFactory factory{kEntries};
};

TEST_F(Dispatch, RegistersEachCodeFromItsTypeNameLaterOnesReplacing)
{
    for (const char *code : {"0", "003", "200", "弹窗1", "405"}) {
        EXPECT_NE(factory.GetHandler(QString::fromUtf8(code)), nullptr) << code;
        // Replacing a handler logs its code again, so "200" is expected twice and the others once.
        EXPECT_EQ(log.Count(QStringLiteral("Handler code registered: ") + QString::fromUtf8(code)),
                  code == std::string("200") ? 2 : 1);
    }
    EXPECT_EQ(factory.HandlerCount(), 5u);
    // Codes are compared as text: "3" does not find the handler of "003".
    EXPECT_EQ(factory.GetHandler("3"), nullptr);
    EXPECT_EQ(factory.GetHandler("Handler0"), nullptr);
    // The numeric code 200 is looked up as "200" and reaches E, the later of its two entries.
    ASSERT_EQ(factory.Dispatch(R"({"code":200,"msg":"登录成功"})"), Result::Handled);
    EXPECT_EQ(Inbox().back().handler, "E");

    // The process's own table: every entry names a handler class and is registered.
    for (const HandlerTable::Entry &entry : HandlerTable::Entries()) {
        const QString name = QString::fromUtf8(entry.typeName);
        EXPECT_TRUE(name.startsWith("Handler")) << entry.typeName;
        EXPECT_NE(MessageHandlerFactory::Instance().GetHandler(MessageHandlerFactory::CodeOf(name)),
                  nullptr);
    }
}

TEST(MessageHandlerFactory, FailedCreationIsLoggedAndEarlierHandlersStay)
{
    Platform::Engine engine;
    DebugLog quiet(false); // the registration error is written even without debug lines
    const HandlerTable::Entry entries[] = {
        {"Handler002", &HandlerTable::Make<Recorder<'A'>>},
        {"Handler003", &HandlerTable::Make<Unbuildable>},
        {"Handler004", &HandlerTable::Make<Recorder<'B'>>},
    };
    // The exception stays inside the constructor but ends registration there: 002 is kept, and
    // 004, listed after the failing entry, is not registered.
    MessageHandlerFactory partial(entries);
    EXPECT_NE(partial.GetHandler("002"), nullptr);
    EXPECT_EQ(partial.GetHandler("004"), nullptr);
    EXPECT_EQ(quiet.Count("Error during handler registration: no screen to feed"), 1);
}

// One input line and what must come of it. With a null handler only the code is checked; with
// asSent set, msg is not compared, so those rows leave it empty even where the line has one.
struct LineCase
{
    const char *name;
    QString line;
    const char *handler; // which recorder gets it; nullptr: none
    QString code;
    QString msg; // checked for wrapped lines
    bool asSent; // the handler gets the line itself
};

const QString ESC = QStringLiteral("\x1b");

std::vector<LineCase> LineCases()
{
    // ESC and three digits form a prefix: ESC "003北/南" gives code 003 and msg "北/南", while ESC
    // "03x" has only two digits and goes whole to code 0. Digits of other scripts count but are
    // not converted, so the Arabic-Indic 200 finds no handler. In JSON, 200.0 becomes "200" and 3
    // stays "3", which is not "003". Anything that is not one complete, valid JSON object is plain
    // text under code 0.
    return {
        {"EscPrefixGivesCode", ESC + "003北/南", "B", "003", "北/南", false},
        {"TwoDigitPrefixIsText", ESC + "03x", "A", "0", ESC + "03x", false},
        {"BarePrefixGivesEmptyMsg", ESC + "003", "B", "003", "", false},
        {"EscAndTwoDigitsIsText", ESC + "00", "A", "0", ESC + "00", false},
        {"AnyDecimalDigitCounts",
         ESC + QString::fromUtf8("٢٠٠") + "x",
         nullptr,
         QString::fromUtf8("٢٠٠"),
         "x",
         false},
        {"NumericCodeIsItsDecimalText", R"({"code":3,"msg":"x"})", nullptr, "3", "", true},
        {"StringCodeKeepsLeadingZeros", R"({"code":"003","msg":"x"})", "B", "003", "", true},
        {"IntegralFloatCode", R"( {"msg":"y","code":200.0} )", "E", "200", "", true},
        {"UnicodeCode", R"({"code":"弹窗1","msg":"a"})", "D", "弹窗1", "", true},
        {"ArrayIsText", "[1,2]", "A", "0", "[1,2]", false},
        {"NumberIsText", "3", "A", "0", "3", false},
        {"QuotedStringIsText", "\"s\"", "A", "0", "\"s\"", false},
        {"TrailingTextIsText", R"({"code":"003"} tail)", "A", "0", R"({"code":"003"} tail)", false},
        {"SyntaxErrorIsText", R"({"code":"003",})", "A", "0", R"({"code":"003",})", false},
        {"HugeNumberIsText", R"({"code":1e400})", "A", "0", R"({"code":1e400})", false},
        {"EmptyLine", "", "A", "0", "", false},
        {"EscapedControlsInValues",
         R"({"code":"003","msg":"\u001b[31m红\u001B[0m\u0000\uffff"})",
         "B",
         "003",
         "",
         true},
        {"BadUnicodeEscapeIsText",
         R"({"code":"003","msg":"\u00g1"})",
         "A",
         "0",
         R"({"code":"003","msg":"\u00g1"})",
         false},
        {"QuotesBackslashesControls",
         "他说\"走\"\\ \t\x01" + ESC + "[31m",
         "A",
         "0",
         "他说\"走\"\\ \t\x01" + ESC + "[31m",
         false},
    };
}

class Lines : public ::testing::TestWithParam<LineCase>
{
protected:
    void SetUp() override { Inbox().clear(); }
    Platform::Engine engine;
    DebugLog log;
    MessageHandlerFactory factory{kEntries};
};

TEST_P(Lines, ReachTheirCodesHandlerWithTheEnvelope)
{
    const LineCase &c = GetParam();
    // The code is checked on its own first, so a misread line can be told from a wrong choice of
    // handler.
    EXPECT_EQ(MessageEnvelope::FromLine(c.line).code, c.code);
    const Result result = factory.Dispatch(c.line);
    if (c.handler == nullptr) {
        EXPECT_EQ(result, Result::NoHandler);
        EXPECT_TRUE(Inbox().empty());
        EXPECT_EQ(log.Count("No handler found for message code: " + c.code), 1);
        return;
    }
    ASSERT_EQ(result, Result::Handled);
    ASSERT_EQ(Inbox().size(), 1u);
    EXPECT_EQ(Inbox()[0].handler, QLatin1String(c.handler));
    // Parsing undoes the escaping, so quotes, backslashes and control characters in a wrapped line
    // must come back unchanged.
    const QJsonObject envelope = QJsonDocument::fromJson(Inbox()[0].json.toUtf8()).object();
    if (c.asSent) {
        // A line that already is an envelope is passed on character for character, not parsed and
        // written again.
        EXPECT_EQ(Inbox()[0].json, c.line);
    } else {
        EXPECT_EQ(envelope.value("code").toString(), c.code);
        EXPECT_EQ(envelope.value("msg").toString(), c.msg);
        // A wrapped line has exactly the two keys code and msg.
        EXPECT_EQ(envelope.size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Envelope, Lines, ::testing::ValuesIn(LineCases()), [](const auto &info) {
    // GoogleTest accepts only letters, digits and underscores here, so the case names are written
    // without spaces.
    return std::string(info.param.name);
});

TEST_F(Dispatch, DeepNestingIsPlainText)
{
    // The brackets balance and the code is 003, yet 5000 levels are too deep to be read as an
    // envelope: the line goes to A, not B.
    const QString deep = "{\"code\":\"003\",\"a\":" + QString(5000, '[') + QString(5000, ']') + "}";
    EXPECT_EQ(factory.Dispatch(deep), Result::Handled);
    ASSERT_EQ(Inbox().size(), 1u);
    EXPECT_EQ(Inbox()[0].handler, "A");
}

TEST_F(Dispatch, ThrowingHandlerLosesOnlyItsLine)
{
    EXPECT_EQ(factory.Dispatch(R"({"code":"405"})"), Result::HandlerFailed);
    EXPECT_EQ(log.Count("Error handling message code 405: msg is missing"), 1);
    // The same factory keeps working after the exception; the one Inbox entry comes from this
    // line, as Thrower records nothing.
    EXPECT_EQ(factory.Dispatch("next"), Result::Handled);
    EXPECT_EQ(Inbox().size(), 1u);
}

TEST_F(Dispatch, ObjectWithoutUsableCodeCannotBeDispatched)
{
    // These are valid objects whose code is absent, null or an array. Unlike broken JSON, they do
    // not fall back to plain text under code 0, so no handler sees them.
    for (const char *line : {R"({"msg":"x"})", R"({"code":null})", R"({"code":[1]})"}) {
        EXPECT_EQ(factory.Dispatch(line), Result::NoCode) << line;
    }
    EXPECT_TRUE(Inbox().empty());
}

} // namespace
