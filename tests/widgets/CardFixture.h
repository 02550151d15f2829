#pragma once

#include "net/handlers/MessageHandlerFactory.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "widgets/CardTemplates.h"
#include "widgets/Dialog007Controller.h"
#include "widgets/MainScreenFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

// The play scene of the main-screen tests with the card's templates registered and the card in
// the popup registry's catalogue; card codes go through the real registry.
class CardFixture : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        CardTemplates::RegisterAll();
        PopupManger::Instance()->AddToCatalogue(CardTemplates::PopupNames());
        LoadHome();
    }

    static QString Envelope(const QJsonObject &object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    static QString Message(const QString &code, const QString &msg)
    {
        return Envelope({{"code", code}, {"msg", msg}});
    }
    void Dispatch(const QString &line)
    {
        EXPECT_EQ(Manager::Factories::MessageHandlerFactory::Instance().Dispatch(line),
                  Manager::Factories::MessageHandlerFactory::DispatchResult::Handled)
            << line.toStdString();
    }
    void Send(const char *code, const QString &msg)
    {
        Dispatch(Message(QString::fromLatin1(code), msg));
    }

    [[nodiscard]] static Dialog007Controller *Card() { return Dialog007Controller::Open(); }
    // The card's popup object, open or closing.
    [[nodiscard]] Platform::ScreenObject *CardObject() const
    {
        return engine->FindByName(QString::fromLatin1(CardTemplates::kCard));
    }

    // The labels of the live buttons under a container, in order.
    static QStringList Labels(const Platform::WeakRef<Platform::ScreenObject> &container)
    {
        QStringList out;
        if (Platform::ScreenObject *object = container.Get()) {
            for (const auto &child : object->Children()) {
                if (child->IsPendingDestroy()) {
                    continue;
                }
                auto *label = child->GetComponentInChildren<Platform::RichTextLabel>(
                    Platform::IncludeInactive::Yes);
                out << (label ? label->plainText() : QString());
            }
        }
        return out;
    }
    // Presses button `index` of a container as a tap would.
    static void Press(const Platform::WeakRef<Platform::ScreenObject> &container, int index)
    {
        Platform::ScreenObject *object = container.Get();
        ASSERT_NE(object, nullptr);
        ASSERT_LT(index, object->ChildCount());
        object->Child(index)->GetComponentInChildren<Platform::Button>()->Press();
    }
    // Lets the card's opening animation finish, so that taps reach it.
    void Settle() { Step(30); }
};
