#pragma once

#include <QString>

namespace Manager::Factories {

// One handler per message code. Handle receives the whole envelope as JSON text; it may throw
// on a malformed payload, which loses only that line.
class IMessageHandler
{
public:
    virtual ~IMessageHandler() = default;
    virtual void Handle(const QString &message) = 0;
};

} // namespace Manager::Factories
