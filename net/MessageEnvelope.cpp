#include "net/MessageEnvelope.h"

#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

namespace Manager::Factories {
namespace {

constexpr QChar ESC = QChar(0x1B);

bool IsJsonSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Only a text whose first non-blank character is "{" can be an object; this spares the JSON
// reader the plain text lines, which are most of the traffic.
bool MayBeObject(const QString &line)
{
    for (QChar c : line) {
        if (!IsJsonSpace(c)) {
            return c == u'{';
        }
    }
    return false;
}

bool ParseObject(const QString &line, QJsonObject &out)
{
    if (!MayBeObject(line)) {
        return false;
    }
    // The reader rejects trailing text, too deep nesting and numbers beyond a double's range.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    out = doc.object();
    return true;
}

QString NumberText(const QJsonValue &value)
{
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong) {
        return QString::number(v.toLongLong());
    }
    const double d = value.toDouble();
    if (std::trunc(d) == d && std::fabs(d) < 9.0e15) {
        return QString::number(qint64(d));
    }
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

void AppendJsonString(QString &out, QStringView text)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\b':
            out += u"\\b";
            break;
        case u'\f':
            out += u"\\f";
            break;
        default:
            if (c.unicode() < 0x20) {
                out += u"\\u00";
                out += QChar(kHex[c.unicode() >> 4]);
                out += QChar(kHex[c.unicode() & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += u'"';
}

} // namespace

bool MessageEnvelope::IsJsonObject(const QString &line)
{
    QJsonObject object;
    return ParseObject(line, object);
}

QString MessageEnvelope::Wrap(const QString &code, QStringView msg)
{
    QString out;
    out.reserve(msg.size() + code.size() + 24);
    out += u"{\"code\":";
    AppendJsonString(out, code);
    out += u",\"msg\":";
    AppendJsonString(out, msg);
    out += u'}';
    return out;
}

MessageEnvelope MessageEnvelope::FromLine(const QString &line)
{
    MessageEnvelope envelope;
    QJsonObject object;
    if (ParseObject(line, object)) {
        const QJsonValue code = object.value(QLatin1String("code"));
        if (code.isString()) {
            envelope.hasCode = true;
            envelope.code = code.toString();
        } else if (code.isDouble()) {
            envelope.hasCode = true;
            envelope.code = NumberText(code);
        }
        // The line itself is the object's JSON text, with its numbers and key order intact.
        envelope.json = line;
        return envelope;
    }

    envelope.hasCode = true;
    if (line.size() > 3 && line[0] == ESC && line[1].isDigit() && line[2].isDigit()
        && line[3].isDigit()) {
        envelope.code = line.mid(1, 3);
        envelope.json = Wrap(envelope.code, QStringView(line).sliced(4));
    } else {
        envelope.code = QStringLiteral("0");
        envelope.json = Wrap(envelope.code, line);
    }
    return envelope;
}

} // namespace Manager::Factories
