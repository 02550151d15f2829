#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace Platform {

// Opens web addresses in the system's handler, outside the app. Only the allowed schemes
// (http and https by default) are opened, so text from outside cannot launch local programs.
// Tests switch to Mode::RecordOnly: addresses are recorded and nothing is launched.
class UrlOpener final
{
public:
    enum class Mode
    {
        Launch,    // hand the address to the system
        RecordOnly // only remember it
    };

    UrlOpener() = delete;

    // Opens `url`; false when it is invalid, its scheme is not allowed, or the system refused.
    static bool Open(const QString &url);
    // The last address accepted by Open, in either mode.
    [[nodiscard]] static QUrl LastOpened();
    // How many addresses Open accepted since start (or since SetMode).
    [[nodiscard]] static int OpenedCount();
    // Switches between launching and recording; also clears the record.
    static void SetMode(Mode mode);
    // Schemes Open accepts, lower case; the default is "http" and "https".
    static void SetAllowedSchemes(const QStringList &schemes);
};

} // namespace Platform
