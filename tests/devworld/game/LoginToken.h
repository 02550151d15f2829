#pragma once

#include <QList>
#include <QString>

// Builds game-server log-in lines the way a client does, from the shared constants, so that the
// world's check can be tested against lines it did not make itself.
class LoginToken final
{
public:
    struct Constants
    {
        QString fixedField;
        QList<int> checkPositions;
        int checkTotal = 0;
    };

    // Ten digits whose digits at the check positions add up to `total` (plus `totalOffset`).
    [[nodiscard]] static QString CheckString(const Constants &c, int totalOffset = 0);
    // The whole line without its line end; `time` is seconds since 1970 UTC.
    [[nodiscard]] static QString Line(const Constants &c,
                                      const QString &user,
                                      const QString &password,
                                      qint64 time,
                                      int position,
                                      const QString &checkString);
    [[nodiscard]] static Constants FromConfig(const QString &configPath);
};
