/*
 * Builds a playable home screen with chat widgets for tests and gives them ways to feed lines in
 * and read lines back. SetUp clears the stored preferences and registers templates and popup
 * names; a test then calls LoadChatHome, which creates the widgets and fills the pointers below.
 * Lines enter through Dispatch or directly through the strip, and come back through Messages for
 * what a list holds or ShownTexts for what its rows display.
 */
#pragma once

#include "logview/LogManager.h"
#include "logview/LogTypeManager.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "panels/SkillChoiceTemplates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "widgets/ChatInputComponent.h"
#include "widgets/ChatManager.h"
#include "widgets/ChatTemplates.h"
#include "widgets/HistoryChatManager.h"
#include "widgets/MainScreenFixture.h"
#include "widgets/NewChatManager.h"

#include <QJsonDocument>
#include <QJsonObject>

// The main screen with the chat strip, the input bar and the log view from their real
// templates, the chat popups in the real registry, a real loopback game server, and the real
// handler registry for the chat and fight codes.
class ChatFixture : public MainScreenFixture
{
protected:
    enum class ChatWidgets
    {
        All,
        WithoutStrip // a test makes the strip when it wants it to appear
    };

    void SetUp() override
    {
        // Removed before the base setup, so a fold-out or fight state left by an earlier test
        // can't reach this one.
        Platform::PreferenceStore::DeleteKey(ChatInputComponent::SELECTED_SKILLS_KEY);
        Platform::PreferenceStore::DeleteKey(QStringLiteral("IsInFight"));
        MainScreenFixture::SetUp();
        ChatTemplates::RegisterAll();
        LogManager::RegisterTemplates();
        PopupManger *popups = PopupManger::Instance();
        popups->AddToCatalogue(ChatTemplates::PopupNames());
        // The automatic-casting choice that the bar's "自动" opens.
        SkillChoiceTemplates::RegisterAll();
        popups->AddToCatalogue(SkillChoiceTemplates::PopupNames());
    }

    void TearDown() override
    {
        // The screen comes down first, so a value stored while it closes is deleted as well.
        MainScreenFixture::TearDown();
        Platform::PreferenceStore::DeleteKey(ChatInputComponent::SELECTED_SKILLS_KEY);
        Platform::PreferenceStore::DeleteKey(QStringLiteral("IsInFight"));
    }

    void LoadChatHome(ChatWidgets widgets = ChatWidgets::All)
    {
        LoadHome();
        // The places must exist before the templates are put into them. The strip runs from 380 to
        // 484 and the bar from 190 to 286, leaving a gap of 94 between them.
        stripPlace = Place("ChatStrip", {0, 0}, {1, 0}, {14, 380}, {-14, 484});
        barPlace = Place("InputBar", {0, 0}, {1, 0}, {14, 190}, {-14, 286});
        logPlace = Place("LogArea", {0, 1}, {1, 1}, {14, -1300}, {-14, -560});
        // The chat panel and the history live in different containers, as on the real screen.
        mainPlan = Platform::Build::AddRect(playRoot, "MainPlan");
        mainPlan->SetSiblingIndex(cover->SiblingIndex());
        // The chat panel opens as a child of this container, so it is set before a test can tap
        // the chat button.
        MainPlay::Instance()->mainPlan = mainPlan->Ref();
        Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, logPlace);
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, logPlace);
        Platform::Templates::Instantiate(ChatTemplates::kChatInputBar, barPlace)->rect.Stretch();
        if (widgets == ChatWidgets::All) {
            MakeStrip();
        }
        Step();
        bar = ChatInputComponent::Instance();
        // A failure here returns from this method only; the calling test still runs on.
        ASSERT_NE(bar, nullptr);
    }

    // Needs stripPlace from LoadChatHome. After WithoutStrip, strip stays null until this is
    // called.
    void MakeStrip()
    {
        Platform::Templates::Instantiate(ChatTemplates::kChatManager, stripPlace)->rect.Stretch();
        strip = ChatManager::Instance();
    }

    static Manager::Factories::MessageHandlerFactory &Registry()
    {
        return Manager::Factories::MessageHandlerFactory::Instance();
    }
    static QString Message(const QString &code, const QString &msg)
    {
        // JSON escapes control characters, so ANSI colour codes survive the trip: code "100" with
        // msg "hi" becomes {"code":"100","msg":"hi"}.
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}})
                                     .toJson(QJsonDocument::Compact));
    }
    void Dispatch(const QString &code, const QString &msg)
    {
        // The message goes straight to the registry, not over the loopback connection. Any result
        // but Handled fails the test without stopping it.
        EXPECT_EQ(Registry().Dispatch(Message(code, msg)),
                  Manager::Factories::MessageHandlerFactory::DispatchResult::Handled);
    }

    // The texts of the lines a list shows now, top to bottom.
    static QStringList ShownTexts(const ChatMessageList &list)
    {
        QStringList texts;
        for (const auto &row : list.reusableMessageItems) {
            // Switched-off rows are skipped, so two lines give two texts however many rows the
            // pool has.
            if (row && row->gameObject()->ActiveSelf()) {
                texts << row->text();
            }
        }
        return texts;
    }
    // Returns the stored lines, displayed or not: a strip holding 1000 gives 1000. The list's
    // dynamic type picks the source, and an unknown type gives an empty result.
    static QStringList Messages(const ChatMessageList &list)
    {
        QStringList texts;
        if (auto *chat = dynamic_cast<const ChatManager *>(&list)) {
            for (const auto &m : chat->GetInMemoryMessages()) {
                texts << m.message;
            }
        } else if (auto *panel = dynamic_cast<const NewChatManager *>(&list)) {
            for (const auto &m : panel->historyMessages) {
                texts << m.message;
            }
        } else if (auto *history = dynamic_cast<const HistoryChatManager *>(&list)) {
            for (const auto &m : history->historyMessages) {
                texts << m.message;
            }
        }
        return texts;
    }

    void Type(const Platform::WeakRef<Platform::InputField> &input, const QString &text)
    {
        ASSERT_TRUE(input);
        // Puts the text in at once without key events; sending it is left to the test.
        input->SetText(text);
    }

    Platform::ScreenObject *stripPlace = nullptr;
    Platform::ScreenObject *barPlace = nullptr;
    Platform::ScreenObject *logPlace = nullptr;
    Platform::ScreenObject *mainPlan = nullptr;
    ChatManager *strip = nullptr;
    ChatInputComponent *bar = nullptr;
};
