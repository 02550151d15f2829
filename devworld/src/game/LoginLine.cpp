/*
 * Checks a log-in line step by step and returns at the first fault, so `fields` is written only
 * after every test has passed. Ten check digits are cut out of the token, and what remains must be
 * a digest, a colon and a time. The digest ties user name, password and time together, and the
 * time must be close to `nowSeconds`. `UseKey` then gives an accepted line a key of its own, and
 * `Describe` puts a fault into words.
 */
#include "LoginLine.h"

#include "ConstantTime.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace MudWorld {

namespace {

const QString kSeparator = QStringLiteral("\u2551");

// Accepts ASCII digits only, because the sum in `Check` subtracts '0' from each; empty text is
// refused.
bool AllDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return !text.isEmpty();
}

} // namespace

LoginLine::Fault LoginLine::Check(const QString &line,
                                  const WorldConfig::LoginLine &rules,
                                  qint64 nowSeconds,
                                  Fields *fields)
{
    // Empty parts are kept, so an empty user name still counts as one of the six.
    const QStringList parts = line.split(kSeparator);
    if (parts.size() != 6) {
        return Fault::FieldCount;
    }
    if (parts[2] != rules.fixedField) {
        return Fault::FixedField;
    }
    QHostAddress address;
    if (!address.setAddress(parts[3]) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        return Fault::ClientAddress;
    }
    const QString &positionText = parts[5];
    if (positionText.size() != 1 || positionText[0] < QLatin1Char('1')
        || positionText[0] > QLatin1Char('9')) {
        return Fault::Position;
    }
    const int position = positionText[0].unicode() - '0';
    const QString &token = parts[4];
    if (token.size() < position + 10) {
        return Fault::CheckString;
    }
    // With position 3 the check digits are characters 3 to 12 of the token; characters 0 to 2 and
    // those from 13 on are joined below to form `rest`.
    const QString check = token.mid(position, 10);
    if (!AllDigits(check)) {
        return Fault::CheckString;
    }
    int total = 0;
    // Each index must be 0 to 9, since `check` has exactly ten characters. An index listed twice
    // is added twice.
    for (const int index : rules.checkPositions) {
        total += check[index].unicode() - '0';
    }
    if (total != rules.checkTotal) {
        return Fault::CheckTotal;
    }
    const QString rest = token.left(position) + token.mid(position + 10);
    // At most twelve digits keep the time well inside a `qint64`, so the conversion below cannot
    // overflow.
    static const QRegularExpression digestAndTime(QStringLiteral("^([0-9A-F]{32}):([0-9]{1,12})$"));
    const QRegularExpressionMatch match = digestAndTime.match(rest);
    if (!match.hasMatch()) {
        return Fault::Digest;
    }
    const QString digest = match.captured(1);
    const QString timeText = match.captured(2);
    // Upper case is needed because the pattern lets only upper-case digests through. The time is
    // hashed as the text received, so leading zeros count.
    const QByteArray expected = QCryptographicHash::hash((parts[0] + parts[1] + timeText).toUtf8(),
                                                         QCryptographicHash::Md5)
                                    .toHex()
                                    .toUpper();
    if (!ConstantTime::Equal(expected, digest.toLatin1())) {
        return Fault::Digest;
    }
    const qint64 time = timeText.toLongLong();
    // The clock may be off in either direction, and a difference of exactly 300 seconds still
    // passes.
    if (qAbs(nowSeconds - time) > MAX_CLOCK_SKEW_SECONDS) {
        return Fault::StaleTime;
    }
    fields->username = parts[0];
    fields->password = parts[1];
    fields->digest = digest;
    fields->time = time;
    return Fault::None;
}

QByteArray LoginLine::UseKey(const Fields &fields)
{
    // The separator cannot occur inside a field, so no two pairs give the same key.
    return QCryptographicHash::hash(
        (fields.username + kSeparator + QString::number(fields.time)).toUtf8(),
        QCryptographicHash::Sha256);
}

// Eight faults share three texts, so the player learns the kind of trouble but not which test
// failed.
QString LoginLine::Describe(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::FieldCount:
    case Fault::FixedField:
    case Fault::ClientAddress:
    case Fault::Position:
        return QStringLiteral("登录信息格式错误，请更新客户端");
    case Fault::CheckString:
    case Fault::CheckTotal:
    case Fault::Digest:
        return QStringLiteral("登录校验失败，请重新登录");
    case Fault::StaleTime:
        return QStringLiteral("登录已过期，请校准设备时间后重试");
    }
    return {};
}

} // namespace MudWorld
