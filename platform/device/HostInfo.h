#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace Platform {

// The device's own network identity. Lookups block the calling thread.
class HostInfo final
{
public:
    HostInfo() = delete;

    // The device's host name.
    [[nodiscard]] static QString LocalHostName();
    // The addresses `name` resolves to; empty when the lookup fails.
    [[nodiscard]] static QList<QHostAddress> Addresses(const QString &name);
    // The first IPv4 address of `addresses` in dotted-decimal form, else "127.0.0.1".
    [[nodiscard]] static QString FirstIPv4(const QList<QHostAddress> &addresses);
    // FirstIPv4 of the addresses of the device's own host name.
    [[nodiscard]] static QString LocalIPv4();
};

} // namespace Platform
