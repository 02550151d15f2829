/*
 * Checks the character-creation form: its defaults, the ║-separated line it builds, its validation
 * and the way it sends that line. The fixture plays the game server with a local QTcpServer and
 * collects the bytes that arrive. Tests about form content never connect; one test connects first
 * through Connect, and the reconnect test leaves the manager disconnected and stores the server
 * and log-in details so that pressing the button has to bring the connection up.
 */
#include "EntryScene.h"
#include "account/CreateCharacterUI.h"
#include "net/SocketManager.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

using Platform::Engine;
using Platform::PreferenceStore;
using TestSupport::kFrame;

namespace {

class CharacterCreation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a port argument the system picks a free one; later code reads it through
        // serverPort().
        ASSERT_TRUE(game.listen(QHostAddress::LocalHost));
        {
            // The scope covers only the making of the manager and its dispatch, and ends before
            // the first frame is stepped.
            Engine::ConstructionScope construct;
            socket = Platform::ScreenObject::Create("SocketManager")
                         ->AddComponent<Manager::SocketManager>();

            socket->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
        }
        TestSupport::StepFrames(engine, 1);
        Platform::ScreenObject *popup = scene.manager->OpenPopupWithoutBackground(
            QString::fromUtf8(AccountTemplates::kCreateCharacter));
        ASSERT_TRUE(popup);
        // The form gets two frames before its component is looked up, so tests begin with the
        // screen set up.
        TestSupport::StepFrames(engine, 2);
        ui = popup->GetComponent<CreateCharacterUI>();
        ASSERT_TRUE(ui);
    }

    // Connects the manager to the test's game server and takes the server's end.
    void Connect()
    {
        // Two flags, so that an attempt which never ended is told apart from one that ended
        // without a connection.
        bool done = false;
        bool ok = false;
        Platform::ScreenObject *caller = Platform::ScreenObject::Create("Caller");
        caller->StartTask(socket->ConnectToServerCoroutine(QStringLiteral("127.0.0.1"),
                                                           game.serverPort(),
                                                           [&](bool result) {
                                                               done = true;
                                                               ok = result;
                                                           }));
        ASSERT_TRUE(TestSupport::StepUntil(
            engine,
            [&] { return done; },
            600,
            1));
        ASSERT_TRUE(ok);
        TakePeer();
    }

    void TakePeer()
    {
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return game.hasPendingConnections(); }));
        // The socket stays owned by the QTcpServer, so the fixture never deletes it.
        peer = game.nextPendingConnection();
    }

    // Steps frames until the server has `count` line feeds in what it received.
    bool ReceiveUntil(int count, int maxFrames = 600)
    {
        return TestSupport::StepUntil(
            engine,
            [&] {
                if (peer) {
                    // The bytes add up over the whole test and are never cleared, so the count
                    // given is a total since the start, not the number of new line feeds.
                    received += peer->readAll();
                }
                return received.count('\n') >= count;
            },
            maxFrames,
            1);
    }

    // The newest toast, or an empty string if there is none.
    QString Toast() const
    {
        const QStringList toasts = scene.Toasts();
        return toasts.isEmpty() ? QString() : toasts.last();
    }

    Engine engine;
    // The fixture runs no account service, so the scene gets port 0.
    EntryScene scene{0};
    QTcpServer game;
    Manager::SocketManager *socket = nullptr;
    CreateCharacterUI *ui = nullptr;
    QTcpSocket *peer = nullptr;
    QByteArray received;
};

TEST_F(CharacterCreation, SetUpGivesDefaultsOfTheGenre)
{
    EXPECT_EQ(ui->GetCurrentGender(), QStringLiteral("男"));
    EXPECT_EQ(ui->GetCurrentPersonality(), QString::fromUtf8(AccountTemplates::kPersonalities[0]));
    EXPECT_EQ(ui->currentTalent, QStringLiteral("速行"));
    EXPECT_TRUE(ui->noviceContainer->ActiveSelf());
    EXPECT_FALSE(ui->talentContainer->ActiveSelf());
    EXPECT_FALSE(ui->attributeContainer->ActiveSelf());
    EXPECT_EQ(ui->talentContent->ChildCount(), 22);
    EXPECT_EQ(ui->noviceContent->ChildCount(), 2);
    for (auto *slider : {ui->strengthSlider.Get(), ui->agilitySlider.Get()}) {
        EXPECT_EQ(slider->value(), 13);
        // The slider must at least reach every value the validation accepts, which is 10 to 30.
        EXPECT_LE(slider->minValue(), 10);
        EXPECT_GE(slider->maxValue(), 30);
    }
    EXPECT_EQ(ui->strengthText->text(), QStringLiteral("13"));
    ui->strengthSlider->SetValue(21);
    EXPECT_EQ(ui->strengthText->text(), QStringLiteral("21"));
    EXPECT_EQ(ui->characterNameInput->characterLimit(), 14);
}

// The two modes fill the line differently. The novice line carries 好运 and 沧海九剑流, although the
// current talent starts as 速行; the veteran line carries that talent and 自主流.
TEST_F(CharacterCreation, DefaultNoviceAndVeteranLines)
{
    ui->characterNameInput->SetText(QStringLiteral("李逍遥"));
    EXPECT_EQ(ui->GenerateCharacterData(),
              QStringLiteral("男║李逍遥║扬州人氏║好运║13,13,13,13║光明磊落║沧海九剑流"));
    ui->veteranToggle->SetIsOn(true);
    EXPECT_FALSE(ui->noviceContainer->ActiveSelf());
    EXPECT_TRUE(ui->talentContainer->ActiveSelf());
    ui->femaleToggle->SetIsOn(true);
    EXPECT_EQ(ui->GenerateCharacterData(),
              QStringLiteral("女║李逍遥║扬州人氏║速行║13,13,13,13║光明磊落║自主流"));
}

// The order of the checks shows in the row with 李1 and strength 9: both are wrong, but only the
// name is reported. Strength 9 and 31 fail while 10 and 30 pass, so the limits belong to the valid
// range. The talent is checked last.
TEST_F(CharacterCreation, ValidationToastsInOrder)
{
    const struct
    {
        const char *name;
        double strength;
        bool veteran;
        bool clearTalent;
        const char *toast; // empty: passes
    } cases[] = {
        {"", 13, false, false, "角色名为空"},
        {"李", 13, false, false, "角色名必须为2-4个中文字符"},
        {"李1", 9, false, false, "角色名必须为2-4个中文字符"},
        {"李白", 9, false, false, "属性值无效"},
        {"李白", 31, true, false, "属性值无效"},
        {"李白", 10, false, false, ""},
        {"李白", 30, true, false, ""},
        {"李白", 13, true, true, "天赋未选择"},
    };
    // A wider range than the screen's own, so that out-of-range values can be set.
    ui->strengthSlider->SetMinValue(0);
    ui->strengthSlider->SetMaxValue(40);
    for (const auto &c : cases) {
        ui->characterNameInput->SetText(QString::fromUtf8(c.name));
        ui->strengthSlider->SetValue(c.strength);
        (c.veteran ? ui->veteranToggle : ui->noviceToggle)->SetIsOn(true);
        if (c.clearTalent) {
            // The selection is not restored afterwards, which is why this row closes the table.
            ui->talentToggleGroup->SetAllTogglesOff();
        }
        // Toasts of earlier rows may still be listed, so a passing row is checked by the count
        // staying the same.
        const int before = scene.Toasts().size();
        EXPECT_EQ(ui->ValidateCharacterData(), QString::fromUtf8(c.toast).isEmpty()) << c.name;
        if (QString::fromUtf8(c.toast).isEmpty()) {
            EXPECT_EQ(scene.Toasts().size(), before);
        } else {
            EXPECT_EQ(Toast(), QString::fromUtf8(c.toast)) << c.name << " " << c.strength;
        }
    }
}

TEST_F(CharacterCreation, FractionalSliderValueIsSentRounded)
{
    ui->characterNameInput->SetText(QStringLiteral("李白"));
    ui->veteranToggle->SetIsOn(true);
    // With whole numbers on, the slider itself could round 12.6. Switched off, the 13 in the line
    // must come from the form; cutting off the fraction would give 12.
    ui->intelligenceSlider->SetWholeNumbers(false);
    ui->intelligenceSlider->SetValue(12.6);
    EXPECT_TRUE(ui->GenerateCharacterData().contains(QStringLiteral("║13,13,13,13║")));
}

TEST_F(CharacterCreation, ConnectedPressSendsOneDataLine)
{
    Connect();
    ui->characterNameInput->SetText(QStringLiteral("李白"));
    ui->createCharacterButton->Press();
    ASSERT_TRUE(ReceiveUntil(1));
    EXPECT_EQ(received,
              QStringLiteral("男║李白║扬州人氏║好运║13,13,13,13║光明磊落║沧海九剑流\r\n").toUtf8());
}

// The manager starts disconnected, so the press must connect to the stored server, send the log-in
// and only then the character line, about half a second later.
TEST_F(CharacterCreation, LostConnectionReconnectsLogsInThenSendsHalfASecondLater)
{
    PreferenceStore::SetString(QStringLiteral("SelectedServerIP"), QStringLiteral("127.0.0.1"));
    PreferenceStore::SetInt(QStringLiteral("SelectedServerPort"), game.serverPort());
    PreferenceStore::SetString(QStringLiteral("Username"), QStringLiteral("hero01"));
    Platform::CredentialStore::Write(QStringLiteral("Password"), QStringLiteral("pass9999"));
    ASSERT_FALSE(socket->IsConnected());
    ui->characterNameInput->SetText(QStringLiteral("李白"));
    ui->createCharacterButton->Press();

    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] { return game.hasPendingConnections(); },
        600,
        1));
    TakePeer();
    // The log-in message ends in "\n\r\n" and so holds two line feeds; the character line brings
    // the third.
    ASSERT_TRUE(ReceiveUntil(2));
    const double loginAt = engine.time();
    ASSERT_TRUE(received.startsWith(QStringLiteral("hero01║pass9999║20241108001║").toUtf8()));
    ASSERT_TRUE(received.endsWith("\n\r\n")) << received.toStdString();
    const qsizetype loginBytes = received.size();

    ASSERT_TRUE(ReceiveUntil(3));
    const double gap = engine.time() - loginAt;
    // Both times are taken when bytes are noticed, on frame steps, so the half second is given two
    // frames of slack below and ten above.
    EXPECT_GE(gap, 0.5 - 2 * kFrame);
    EXPECT_LE(gap, 0.5 + 10 * kFrame);
    // Skipping the log-in bytes leaves the character line alone to compare.
    EXPECT_EQ(received.mid(loginBytes),
              QStringLiteral("男║李白║扬州人氏║好运║13,13,13,13║光明磊落║沧海九剑流\r\n").toUtf8());
    EXPECT_FALSE(scene.LoggedContaining(QStringLiteral("pass9999")));
}

TEST_F(CharacterCreation, FailedReconnectShowsTheBottomToastAndSendsNothing)
{
    // Kept as a local so that the refused port stays reserved until the test ends.
    const TestSupport::RefusedPort refused;
    const quint16 closedPort = refused.port();
    PreferenceStore::SetInt(QStringLiteral("SelectedServerPort"), closedPort);
    ui->characterNameInput->SetText(QStringLiteral("李白"));
    ui->createCharacterButton->Press();
    // The press starts this task; the toast is read once the failed attempt is over.
    ASSERT_TRUE(WaitForTask(engine, ui->sendTask()));
    EXPECT_EQ(Toast(), QStringLiteral("连接服务器失败，请重试"));
}

} // namespace
