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
    // A plain text line's text, for a handler that takes it as it is (without the JSON form of
    // {"code", "msg"} made and read back); false: it wants Handle.
    virtual bool HandleText(const QString &text)
    {
        (void)text;
        return false;
    }
};

} // namespace Manager::Factories
