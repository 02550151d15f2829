#pragma once

#include "net/handlers/MessageHandlerFactory.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "widgets/CharacterInfoPanel.h"
#include "widgets/CharacterInfoTemplates.h"
#include "widgets/MainScreenFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The play scene of the main-screen tests with the character information templates registered
// and "人物" in the popup registry's catalogue; payloads go through the real registry.
class CharacterInfoFixture : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        CharacterInfoTemplates::RegisterAll();
        PopupManger::Instance()->AddToCatalogue(CharacterInfoTemplates::PopupNames());
        LoadHome();
    }

    static QString Json(const QJsonObject &object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    // A section of the character payload: entries as title/text pairs, buttons as name/cmd.
    static QJsonObject Section(const QString &type,
                               const QList<QPair<QString, QString>> &entries,
                               const QList<QPair<QString, QString>> &buttons = {})
    {
        QJsonArray msg;
        for (const auto &[title, text] : entries) {
            msg.append(QJsonObject{{"title", title}, {"msg", text}});
        }
        QJsonObject section{{"type", type}, {"msg", msg}};
        if (!buttons.isEmpty()) {
            QJsonArray list;
            for (const auto &[name, cmd] : buttons) {
                list.append(QJsonObject{{"name", name}, {"cmd", cmd}});
            }
            section.insert("buttons", list);
        }
        return section;
    }
    static QString Score(const QJsonArray &sections)
    {
        return Json({{"code", "myscore"}, {"data", sections}});
    }
    static QString Activities(const QString &code, const QJsonArray &activities)
    {
        return Json({{"code", code}, {"data", activities}});
    }
    static QJsonObject
    Activity(const QString &name, const QString &msg, const QString &asName, const QString &command)
    {
        return {{"name", name}, {"msg", msg}, {"as_name", asName}, {"command", command}};
    }

    void Dispatch(const QString &line)
    {
        EXPECT_EQ(Manager::Factories::MessageHandlerFactory::Instance().Dispatch(line),
                  Manager::Factories::MessageHandlerFactory::DispatchResult::Handled)
            << line.toStdString();
    }
    // Hands a payload to its code's handler and lets the panel open and take it.
    void Feed(const QString &line)
    {
        Dispatch(line);
        Step(3);
    }

    [[nodiscard]] static CharacterInfoPanel *Panel()
    {
        PopupManger *popups = PopupManger::Instance();
        const QString key = QString::fromUtf8(CharacterInfoPanel::POPUP_KEY);
        if (!popups || !popups->IsPopupOpen(key)) {
            return nullptr;
        }
        Platform::ScreenObject *object = popups->GetPopupByKey(key);
        return object ? object->GetComponent<CharacterInfoPanel>() : nullptr;
    }

    // The live children of a container, in order.
    static std::vector<Platform::ScreenObject *>
    Live(const Platform::WeakRef<Platform::ScreenObject> &container)
    {
        std::vector<Platform::ScreenObject *> out;
        if (Platform::ScreenObject *object = container.Get()) {
            for (const auto &child : object->Children()) {
                if (!child->IsPendingDestroy()) {
                    out.push_back(child.get());
                }
            }
        }
        return out;
    }
    // The plain text of the first label of each live child.
    static QStringList Labels(const Platform::WeakRef<Platform::ScreenObject> &container)
    {
        QStringList out;
        for (Platform::ScreenObject *child : Live(container)) {
            auto *label = child->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes);
            out << (label ? label->plainText() : QString());
        }
        return out;
    }
    static void Press(const Platform::WeakRef<Platform::ScreenObject> &container, int index)
    {
        const auto children = Live(container);
        ASSERT_LT(index, int(children.size()));
        children[std::size_t(index)]->GetComponentInChildren<Platform::Button>()->Press();
    }
    // Lines the loopback server received since the last look, then forgets them.
    QStringList Sent()
    {
        QStringList lines = Received();
        received.clear();
        return lines;
    }
};
