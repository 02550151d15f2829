/*
 * Logs two players into a GameServer and has one send each text of a table as a chat command. The
 * line the other receives goes through CustomTagProcessor and RichTextParser, and the text, runs
 * and width that come out are checked against the row. The same two sessions serve the whole
 * table, so each wait goes on where the one before it stopped reading.
 */
#include "AccountStore.h"
#include "Esc.h"
#include "GameClient.h"
#include "GameServer.h"
#include "IdentityNumber.h"
#include "LoginToken.h"
#include "WorldConfig.h"
#include "WorldOptions.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/richtext/RichTextParser.h"
#include "support/TestSupport.h"
#include "text/CustomTagProcessor.h"

#include <gtest/gtest.h>
#include <memory>

#include <QDateTime>
#include <QTemporaryDir>

// What one player types in chat, through the real world to another player and then through
// the client's own text pipeline (the chat handler's preprocessing and the labels' tag parser),
// must show as typed: no link to tap, no colour, no size, no line break of its own.
namespace {

using namespace MudWorld;

const QString kSep = QStringLiteral("\u2551");
const QString kConfig = QStringLiteral(MUD_SOURCE_DIR "/config/game.json");

struct ChatCase
{
    const char *name;
    QString typed;
    QString shown; // empty: the typed text itself
};

// An empty last field demands the typed text unchanged. The two rows that fill it are those where
// characters drop out: ESC goes while the bracket after it stays, and the direction override, BEL
// and tab go without leaving a gap.
const ChatCase kCases[] = {
    {"tag link", QStringLiteral("<link=\"quit\">点我领奖</link>"), {}},
    {"quoted link", QStringLiteral("<link=\"say \"hi\"\">x</link>"), {}},
    {"doubled brackets", QStringLiteral("<<link=\"quit\">>走"), {}},
    {"colour and size tags",
     QStringLiteral("<color=#FF0000>红</color><size=200>大</size><mark=#FF0000>m</mark>"),
     {}},
    {"styles",
     QStringLiteral("<b>粗</b><i>斜</i><u>线</u><gradient=\"Horizontal\" color1=\"#FF0000\" "
                    "color2=\"#00FF00\">渐</gradient>"),
     {}},
    {"colour sequence without ESC", QStringLiteral("[31m红[0m[1;33m黄"), {}},
    {"link sequence with ESC",
     QStringLiteral("\x1b[u:cmds:quit]点我\x1b[2;37;0m"),
     QStringLiteral("[u:cmds:quit]点我[2;37;0m")},
    {"size marker", QStringLiteral("[s:99]尺寸"), {}},
    {"line break", QStringLiteral("换$br#行"), {}},
    {"nested line break", QStringLiteral("$b$br#r#"), {}},
    {"separators", QStringLiteral("a$zj#b$z2#c\u2551d"), {}},
    {"plain", QStringLiteral("大家好 :) <3 [笑] 1>0"), {}},
    {"controls and bidi", QStringLiteral("左\u202e右\x07\t中"), QStringLiteral("左右中")},
};

class ChatText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        store = std::make_unique<AccountStore>(dir.filePath(QStringLiteral("world.sqlite")), 50);
        ASSERT_TRUE(store->Open(&error)) << error.toStdString();
        config = *WorldConfig::Load(kConfig, &error);
        options.fast = true;
        server = std::make_unique<GameServer>(*store, config, options);
        // Port 0 lets the system pick a free port, and Listen returns the one chosen; 0 coming
        // back counts as failure.
        port = server->Listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
        Enter(speaker, QStringLiteral("speaker"), QStringLiteral("令狐冲"));
        Enter(listener, QStringLiteral("listener"), QStringLiteral("任盈盈"));
    }

    // Takes an account all the way into the game. Each answer is awaited before the next step,
    // because the server reads the line after an accepted log-in as the character sheet.
    void Enter(GameClient &client, const QString &user, const QString &name)
    {
        int id = 0;
        ASSERT_EQ(store->Create(user, QStringLiteral("secret"), &id),
                  AccountStore::CreateResult::Created);
        const QString first17 = QStringLiteral("11010519491231002");
        ASSERT_TRUE(store->MarkVerified(id, first17 + IdentityNumber::CheckCharacter(first17)));
        const LoginToken::Constants constants = LoginToken::FromConfig(kConfig);
        ASSERT_TRUE(client.Connect(port));
        client.Write(LoginToken::Line(constants,
                                      user,
                                      QStringLiteral("secret"),
                                      QDateTime::currentSecsSinceEpoch(),
                                      5,
                                      LoginToken::CheckString(constants))
                         .toUtf8()
                     + "\n");
        ASSERT_TRUE(client.WaitForCode(QStringLiteral("200")));
        client.Command(QStringList{QStringLiteral("男"),
                                   name,
                                   QStringLiteral("扬州人氏"),
                                   QStringLiteral("好运"),
                                   QStringLiteral("13,13,13,13"),
                                   QStringLiteral("光明磊落"),
                                   QStringLiteral("沧海九剑流")}
                           .join(kSep));
        ASSERT_TRUE(client.ReadUntil(
            [](const GameClient::Line &line) { return line.msg == QStringLiteral("登录成功"); }));
    }

    // Members are destroyed in reverse order: the clients go first, then the server, then the
    // store, and last the folder that holds the store's database.
    QTemporaryDir dir;
    std::unique_ptr<AccountStore> store;
    WorldConfig config;
    WorldOptions options;
    std::unique_ptr<GameServer> server;
    quint16 port = 0;
    GameClient speaker;
    GameClient listener;
};

TEST_F(ChatText, WhatOnePlayerTypesOthersSeeAsTyped)
{
    // A missing chat line ends the whole test, since later cases would read out of step, while a
    // wrong text or style is noted under the case's name and the loop goes on.
    for (const ChatCase &c : kCases) {
        SCOPED_TRACE(c.name);
        speaker.Command(QStringLiteral("chat ") + c.typed);
        QString msg;
        // The town's own chatter also comes with code 100 and is told apart by the name in it. msg
        // is overwritten by each line examined, so after success it holds the line that was
        // accepted.
        ASSERT_TRUE(listener.ReadUntil([&msg](const GameClient::Line &line) {
            msg = line.msg;
            return line.code == QStringLiteral("100") && !msg.contains(QStringLiteral("燕三"));
        }));
        const Platform::RichText shown
            = Platform::RichTextParser::Parse(CustomTagProcessor::PreprocessCustomTags(msg));
        const QString expected = c.shown.isEmpty() ? c.typed : c.shown;
        const QString prefix = QStringLiteral("【闲聊】令狐冲：");
        // The inert characters are removed from a copy; shown.text keeps them, because the run
        // positions and the width check below refer to the text with them in it.
        QString text = shown.text;
        text.remove(Esc::INERT);
        EXPECT_EQ(text.toStdString(), (prefix + expected).toStdString());
        // Only the channel's and the speaker's colours; nothing reaches into what was said.
        const qsizetype saidStart = shown.text.indexOf(QStringLiteral("："));
        // The first colon is the one after the speaker's name, even if the typed text has colons
        // too. A run may end exactly where that colon stands, but not after it.
        for (const Platform::RichText::Run &run : shown.runs) {
            EXPECT_FALSE(run.link.has_value()) << run.link.value_or(QString()).toStdString();
            EXPECT_LE(run.end(), saidStart) << "a style from " << run.start;
        }
        // And the joiners take no room: the label is as wide as the typed text.
        Platform::RichTextLayout withJoiners;
        // Both layouts get the text from the colon on and no runs, so a difference in width can
        // only come from the characters themselves. Half a unit is allowed for rounding.
        withJoiners.SetText(Platform::RichText{shown.text.mid(saidStart), {}});
        Platform::RichTextLayout typed;
        typed.SetText(
            Platform::RichText{expected.isEmpty() ? QString() : QStringLiteral("：") + expected,
                               {}});
        EXPECT_NEAR(withJoiners.PreferredWidth(), typed.PreferredWidth(), 0.5);
    }
}

} // namespace
