/*
 * Starts the client as a child process and trades one JSON line out for one JSON line back. The
 * constructor prepares the preferences and the environment before the start; after that Do goes
 * through Ask, and Entry and Component pick values out of a dump's reply. Replies are matched to
 * commands by order alone, so each one has to be read before the next command is sent.
 */
#include "e2e/AutomatedClient.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSettings>

AutomatedClient::AutomatedClient(const QStringList &arguments,
                                 const QString &display,
                                 FirstRun firstRun)
{
    if (firstRun == FirstRun::GuideRead) {
        // The data folder the client will use: the last --data-dir given, else its own.
        QString folder = dataDir.path();
        // A --data-dir at the very end has no value after it and is passed over.
        for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == QStringLiteral("--data-dir")) {
                folder = arguments[i + 1];
            }
        }
        // The preference store's file: integers under "int/".
        QSettings preferences(QDir(folder).filePath(QStringLiteral("preferences.ini")),
                              QSettings::IniFormat);
        preferences.setValue(QStringLiteral("int/HasOpenedBefore"), QStringLiteral("1"));
        // Written out now, because the client is a separate process and sees only the file.
        preferences.sync();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
        // The test's X server has no GPU and the client paints in software: without the GL
        // integration no GL driver is loaded (and unloaded at exit, which leak checkers cannot
        // attribute).
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    }
    env.remove(QStringLiteral("MUDCLIENT_AUTOMATION_TOKEN"));
    process.setProcessEnvironment(env);
    // The own folder goes first, so that a --data-dir in `arguments` comes later and wins.
    QStringList all{QStringLiteral("--data-dir"), dataDir.path()};
    all += arguments;
    process.start(TestSupport::BinaryPath(QStringLiteral("mudclient")), all);
    // A failed start is only recorded here; each test has to assert `started` before its first
    // command.
    started = process.waitForStarted(10000);
}

AutomatedClient::~AutomatedClient()
{
    if (process.state() != QProcess::NotRunning) {
        // Waiting after the kill lets the process end before dataDir, destroyed after `process`,
        // removes the folder.
        process.kill();
        process.waitForFinished(5000);
    }
}

QJsonObject AutomatedClient::Ask(const QByteArray &line)
{
    process.write(line + '\n');
    // A reply may arrive in pieces; REPLY_MS limits each wait, not the whole reply.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(REPLY_MS)) {
            ADD_FAILURE() << "no reply to " << line.constData()
                          << "; stderr: " << process.readAllStandardError().constData();
            return {};
        }
    }
    const QByteArray reply = process.readLine();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << "standard output holds only JSON lines: " << reply.constData();
    return doc.object();
}

bool AutomatedClient::Do(const QJsonObject &command, QJsonObject *reply)
{
    // Compact, as the indented form has line breaks and would be sent as several commands.
    const QJsonObject answer = Ask(QJsonDocument(command).toJson(QJsonDocument::Compact));
    if (reply) {
        *reply = answer;
    }
    // A reply without "ok", such as the empty one after a timeout, counts as refused.
    if (answer.value(QStringLiteral("ok")).toBool()) {
        return true;
    }
    ADD_FAILURE() << QJsonDocument(command).toJson(QJsonDocument::Compact).constData() << " -> "
                  << QJsonDocument(answer).toJson(QJsonDocument::Compact).constData();
    return false;
}

QJsonObject AutomatedClient::Entry(const QJsonObject &dump, const QString &path)
{
    for (const QJsonValue &v : dump.value(QStringLiteral("objects")).toArray()) {
        if (v.toObject().value(QStringLiteral("path")).toString() == path) {
            return v.toObject();
        }
    }
    return {};
}

QJsonObject AutomatedClient::Component(const QJsonObject &entry, const QString &kind)
{
    // An empty entry has no components, so the result of Entry can be passed on unchecked.
    for (const QJsonValue &v : entry.value(QStringLiteral("components")).toArray()) {
        if (v.toObject().value(QStringLiteral("kind")).toString() == kind) {
            return v.toObject();
        }
    }
    return {};
}

int AutomatedClient::WaitForExit()
{
    if (!process.waitForFinished(REPLY_MS)) {
        return -1;
    }
    // The exit code means nothing after a crash, so the status is looked at first.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
