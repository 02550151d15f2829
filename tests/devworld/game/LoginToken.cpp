/*
 * Makes a log-in line from constants read out of a JSON configuration. FromConfig supplies the
 * constants, CheckString draws ten digits that satisfy the check sum, and Line hashes the
 * credentials and splices those digits into the token. Nothing is kept between calls; the caller
 * passes each result on to the next step.
 */
#include "LoginToken.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

// Needs at least five check positions from 0 to 9, the fifth different from the first four, or
// writing the last digit would change the sum.
QString LoginToken::CheckString(const Constants &c, int totalOffset)
{
    const int target = c.checkTotal + totalOffset;
    while (true) {
        int digits[10] = {};
        for (int &d : digits) {
            d = QRandomGenerator::global()->bounded(10);
        }
        int sum = 0;
        for (int i = 0; i < 4; ++i) {
            sum += digits[c.checkPositions[i]];
        }
        const int last = target - sum;
        // With a target of 20, four digits summing to 14 leave 6 and are kept; a sum of 8 leaves
        // 12, which is no digit, so all ten are drawn anew.
        if (last < 0 || last > 9) {
            continue;
        }
        digits[c.checkPositions[4]] = last;
        QString text;
        for (int d : digits) {
            text.append(QChar('0' + d));
        }
        return text;
    }
}

QString LoginToken::Line(const Constants &c,
                         const QString &user,
                         const QString &password,
                         qint64 time,
                         int position,
                         const QString &checkString)
{
    const QString t = QString::number(time);
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash((user + password + t).toUtf8(), QCryptographicHash::Md5)
            .toHex()
            .toUpper());
    const QString rest = digest + QLatin1Char(':') + t;
    // The digest is 32 characters long, so position 0 puts the check string in front and 32 puts
    // it just before the colon.
    const QString token = rest.left(position) + checkString + rest.mid(position);
    const QString sep = QStringLiteral("\u2551");
    return user + sep + password + sep + c.fixedField + sep + QStringLiteral("127.0.0.1") + sep
           + token + sep + QString::number(position);
}

LoginToken::Constants LoginToken::FromConfig(const QString &configPath)
{
    QFile file(configPath);
    Constants c;
    if (!file.open(QIODevice::ReadOnly)) {
        return c;
    }
    const QJsonObject line = QJsonDocument::fromJson(file.readAll())
                                 .object()
                                 .value(QStringLiteral("loginLine"))
                                 .toObject();
    c.fixedField = line.value(QStringLiteral("fixedField")).toString();
    for (const QJsonValue &v : line.value(QStringLiteral("checkPositions")).toArray()) {
        c.checkPositions.append(v.toInt());
    }
    c.checkTotal = line.value(QStringLiteral("checkTotal")).toInt();
    return c;
}
