#pragma once

#include <ostream>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs the storage probe as its own process and collects what it printed.
class ProbeProcess final
{
public:
    struct Result
    {
        int exitCode = -1;
        QStringList lines; // standard output, one entry per line
        QString errors;    // standard error
    };

    // Runs `storage_probe OPTIONS -- COMMANDS` with `environment` in `workingDirectory` (empty:
    // the test's own), waiting at most 20 s.
    [[nodiscard]] static Result Run(const QStringList &options,
                                    const QStringList &commands,
                                    const QProcessEnvironment &environment
                                    = QProcessEnvironment::systemEnvironment(),
                                    const QString &workingDirectory = QString());
};

// Readable failure messages for the Qt strings these tests compare.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
