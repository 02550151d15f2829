#include "account/GameLoginLine.h"

#include "account/AccountPreferences.h"
#include "account/StringGeneratorUntil.h"
#include "launcher/GameLauncher.h"
#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/device/HostInfo.h"
#include "platform/device/RandomSource.h"
#include "platform/engine/Log.h"
#include "platform/storage/PreferenceStore.h"

#include <QDateTime>

QString GameLoginLine::Compose(const Parts &parts)
{
    const QChar sep(SEPARATOR);
    const QString token
        = StringGeneratorUntil::ReorganizeString(parts.checkString + parts.md5WithTime,
                                                 parts.position);
    return parts.username + sep + parts.password + sep + parts.fixedField + sep + parts.clientIp
           + sep + token + sep + QString::number(parts.position);
}

GameLoginLine::Parts GameLoginLine::Make(const QString &username, const QString &password)
{
    Parts parts;
    parts.username = username;
    parts.password = password;
    GameLauncher *launcher = GameLauncher::Instance();
    if (launcher && launcher->gameConfig()) {
        parts.fixedField = launcher->gameConfig()->loginFixedField;
    }
    parts.checkString = StringGeneratorUntil::GenerateValidString();
    parts.md5WithTime = StringGeneratorUntil::GenerateMD5WithTimestamp(username + password,
                                                                      NextLoginTime());
    parts.position = Platform::RandomSource::Int(1, 9);
    parts.clientIp = GetClientIP();
    return parts;
}

std::int64_t GameLoginLine::NextLoginTime()
{
    // The server knows a used line by its user name and time: a second line within the same
    // second (a reconnect right after a log-in, or a quick restart) would read as a replay and
    // be refused. The last line's time is kept, also across runs, and the next goes a second
    // past it when needed: far inside the clock skew a server accepts. A kept time far ahead
    // of the clock (the clock was set back) is not followed.
    const QString key = QString::fromLatin1(LAST_LINE_TIME_KEY);
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    const std::int64_t last = Platform::PreferenceStore::GetString(key).toLongLong();
    const std::int64_t time
        = last >= now && last - now < MAX_LEAD_SECONDS ? last + 1 : now;
    Platform::PreferenceStore::SetString(key, QString::number(time));
    Platform::PreferenceStore::Save();
    return time;
}

QString GameLoginLine::GetClientIP()
{
    return Platform::HostInfo::LocalIPv4();
}

bool GameLoginLine::Send(Path path)
{
    const QString username
        = Platform::PreferenceStore::GetString(QString::fromLatin1(AccountPreferences::USERNAME));
    const QString password = AccountPreferences::StoredPassword();
    const Parts parts = Make(username, password);
    // The check string and the digest together are the token: never shown in clear.
    LogUtils::Log(QStringLiteral("Generated string: ")
                  + QString(parts.checkString.size() + parts.md5WithTime.size(), u'*'));
    const QString line = Compose(parts);

    Manager::SocketManager *socket = Manager::SocketManager::Instance();
    if (!socket) {
        Platform::Log::Error(QStringLiteral("Login line not sent: no game connection manager."));
        return false;
    }
    const QString masked = Manager::SocketManager::MaskForLog(line);
    if (path == Path::ServerSelect) {
        LogUtils::Log(QStringLiteral("Sending login message to server: ") + masked);
        socket->SendMessageToServer(line + QLatin1Char('\n'));
    } else {
        LogUtils::Log(QStringLiteral("Sending login message: ") + masked);
        socket->Send(line + QLatin1Char('\n'));
    }
    return true;
}
