/*
 * Starts the probe program, waits for it to end and turns its exit state and output into a Result
 * for the calling test.
 */
#include "ProbeProcess.h"

#include "support/TestSupport.h"

#include <QProcess>

ProbeProcess::Result ProbeProcess::Run(const QStringList &options,
                                       const QStringList &commands,
                                       const QProcessEnvironment &environment,
                                       const QString &workingDirectory)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(TestSupport::BinaryPath(QStringLiteral("storage_probe")),
                  options + QStringList{QStringLiteral("--")} + commands);
    Result result;
    // Also false when the program could not be started. Either way exitCode stays -1 and lines
    // stays empty, so a check for exit code 0 fails.
    if (!process.waitForFinished(20000)) {
        process.kill();
        // Waits for the killed process to end before the QProcess object is destroyed.
        process.waitForFinished();
        result.errors = QStringLiteral("probe did not finish: ") + process.errorString();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Skipping empty parts drops the piece after the final newline, and also any blank line in the
    // output.
    result.lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}
