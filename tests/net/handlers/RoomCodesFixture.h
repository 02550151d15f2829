#pragma once

#include "net/handlers/MessageHandlerFactory.h"
#include "net/handlers/Handler012.h"
#include "widgets/MainScreenFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

// The room, people and status codes dispatched through the real registry into the real widgets
// of a play scene.
class RoomCodes : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        Build(WidgetsAtStart());
        status = dynamic_cast<Manager::Factories::Handlers::Handler012 *>(
            Registry().GetHandler(QStringLiteral("012")));
        ASSERT_NE(status, nullptr);
        status->Reset(); // the handler lives for the process
    }

    // Which widgets the play scene is built with.
    virtual Widgets WidgetsAtStart() const { return Widgets::All; }

    static Manager::Factories::MessageHandlerFactory &Registry()
    {
        return Manager::Factories::MessageHandlerFactory::Instance();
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
        EXPECT_EQ(Registry().Dispatch(line),
                  Manager::Factories::MessageHandlerFactory::DispatchResult::Handled)
            << line.toStdString();
    }

    Manager::Factories::Handlers::Handler012 *status = nullptr;
};

// The play scene without its widgets: a test makes them when it wants them to appear.
class RoomCodesLateWidgets : public RoomCodes
{
protected:
    Widgets WidgetsAtStart() const override { return Widgets::None; }
};
