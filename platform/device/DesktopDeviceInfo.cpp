/*
 * Reads each value afresh from Qt or a Linux system file, and falls back to "Unknown", 0 or an
 * empty string where a reading cannot be had.
 */
#include "platform/device/DesktopDeviceInfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

namespace Platform {

QString DesktopDeviceInfo::DeviceModel() const
{
    QFile file(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
    if (file.open(QIODevice::ReadOnly)) {
        // trimmed() removes the line feed that ends the file; a blank name counts as unreadable.
        const QString name = QString::fromUtf8(file.readAll()).trimmed();
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QStringLiteral("Unknown");
}

QString DesktopDeviceInfo::OperatingSystem() const
{
    return QSysInfo::prettyProductName();
}

int DesktopDeviceInfo::SystemMemoryMB() const
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Without MultilineOption, ^ would match only at the start of the whole file, not of the
    // MemTotal line.
    static const QRegularExpression total(QStringLiteral(R"(^MemTotal:\s+(\d+)\s+kB)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(QString::fromLatin1(file.readAll()));
    // Converts kB to MB by whole division: 16384000 kB gives 16000.
    return match.hasMatch() ? int(match.captured(1).toLongLong() / 1024) : 0;
}

int DesktopDeviceInfo::ProcessorCount() const
{
    return qMax(1, QThread::idealThreadCount());
}

QString DesktopDeviceInfo::GraphicsDeviceName() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return QString();
    }
    // This is the name of Qt's platform plugin, such as "xcb", not of a graphics card.
    return QGuiApplication::platformName();
}

} // namespace Platform
