/*
 * Writes time-stamped lines to stderr and, while a file is open, to that file as well. Info,
 * Warning and Error all go through Write; OpenFile and Close switch the shared `logFile`, and
 * logging to stderr works before, between and after them.
 */
#include "WorldLog.h"

#include <cstdio>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace MudWorld {

namespace {

QFile *logFile = nullptr;
constexpr qint64 kRotateBytes = 4 * 1024 * 1024;

void Write(const char *level, const QString &message)
{
    // The three-argument arg() fills all markers in one pass, so a '%1' inside `message` is left
    // as it is.
    const QByteArray line = QStringLiteral("%1 [%2] %3\n")
                                .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                     QString::fromLatin1(level),
                                     message)
                                .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    if (logFile != nullptr) {
        logFile->write(line);
        logFile->flush();
    }
}

} // namespace

bool WorldLog::OpenFile(const QString &path)
{
    Close();
    const QFileInfo info(path);
    if (info.exists() && info.size() > kRotateBytes) {
        // QFile::rename does not overwrite, so the older backup has to go first.
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    auto *file = new QFile(path);
    if (!file->open(QIODevice::Append | QIODevice::Text)) {
        delete file;
        return false;
    }
    logFile = file;
    return true;
}

void WorldLog::Close()
{
    delete logFile;
    logFile = nullptr;
}

void WorldLog::Info(const QString &message)
{
    Write("info", message);
}

void WorldLog::Warning(const QString &message)
{
    Write("warning", message);
}

void WorldLog::Error(const QString &message)
{
    Write("error", message);
}

} // namespace MudWorld
