#pragma once

#include "net/handlers/IMessageHandler.h"

#include <QString>

namespace Manager::Factories::Handlers {

// The immediate pattern: the work is done inside Handle, with no scene guard and no frame task.
// A handler only says what to do with "msg".
class ImmediateHandler : public IMessageHandler
{
public:
    explicit ImmediateHandler(QString code) : _code(std::move(code)) {}

    void Handle(const QString &message) final;

protected:
    virtual void Act(const QString &msg, const QString &envelope) = 0;

private:
    QString _code;
};

} // namespace Manager::Factories::Handlers
