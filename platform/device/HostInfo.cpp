/*
 * Finds the machine's own IPv4 address by resolving its host name; a failed lookup gives an empty
 * list, which FirstIPv4 turns into the loopback address.
 */
#include "platform/device/HostInfo.h"

#include <QHostInfo>

namespace Platform {

QString HostInfo::LocalHostName()
{
    return QHostInfo::localHostName();
}

QList<QHostAddress> HostInfo::Addresses(const QString &name)
{
    if (name.isEmpty()) {
        return {};
    }
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError) {
        return {};
    }
    return info.addresses();
}

QString HostInfo::FirstIPv4(const QList<QHostAddress> &addresses)
{
    // Other protocols are skipped, so the resolver's order decides only among the IPv4 entries.
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            return address.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

QString HostInfo::LocalIPv4()
{
    return FirstIPv4(Addresses(LocalHostName()));
}

} // namespace Platform
