#include "net/MessageEnvelope.h"

#include <algorithm>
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

// A strict scanner for the common case: plain JSON objects with short numbers and no escapes in
// keys. Every text it accepts is accepted by Qt's reader with the same "code"; anything else
// (and every rejection) is left to Qt's reader, which decides.
class StrictScanner
{
public:
    enum class Verdict
    {
        Object,
        Unsure
    };

    explicit StrictScanner(QStringView text) : _p(text.data()), _end(text.data() + text.size()) {}

    Verdict Scan()
    {
        SkipSpace();
        if (!ObjectAt(0)) {
            return Verdict::Unsure;
        }
        SkipSpace();
        return _p == _end ? Verdict::Object : Verdict::Unsure;
    }

    bool hasCode = false;
    QString code;

private:
    static constexpr int kMaxDepth = 64; // far below the reader's own limit

    void SkipSpace()
    {
        while (_p < _end && (*_p == u' ' || *_p == u'\t' || *_p == u'\n' || *_p == u'\r')) {
            ++_p;
        }
    }

    // A string without escapes or control characters; its characters, quotes excluded.
    bool String(QStringView *chars)
    {
        if (_p == _end || *_p != u'"') {
            return false;
        }
        const QChar *start = ++_p;
        while (_p < _end && *_p != u'"') {
            if (*_p == u'\\') {
                if (chars != nullptr) {
                    return false; // a key or code with escapes: let the reader decode it
                }
                if (++_p == _end || !Escape()) {
                    return false;
                }
                continue;
            }
            // The reader takes control characters in values as they are (ESC is common there);
            // in keys and codes they, and surrogates, are its call.
            if (chars != nullptr && (_p->unicode() < 0x20 || _p->isSurrogate())) {
                return false;
            }
            ++_p;
        }
        if (_p == _end) {
            return false;
        }
        if (chars != nullptr) {
            *chars = QStringView(start, _p);
        }
        ++_p;
        return true;
    }

    bool Escape()
    {
        switch (_p->unicode()) {
        case u'"':
        case u'\\':
        case u'/':
        case u'b':
        case u'f':
        case u'n':
        case u'r':
        case u't':
            ++_p;
            return true;
        case u'u':
            return UnicodeEscape();
        default:
            return false;
        }
    }

    // \uXXXX outside the surrogates: how a JSON writer spells ESC and the other control
    // characters of coloured text, so common enough that leaving it to the reader would read
    // every coloured envelope twice. Surrogate halves, paired or not, are the reader's call.
    bool UnicodeEscape()
    {
        if (_end - _p < 5) {
            return false;
        }
        char16_t value = 0;
        for (int i = 1; i <= 4; ++i) {
            const char16_t c = _p[i].unicode();
            int digit = 0;
            if (c >= u'0' && c <= u'9') {
                digit = c - u'0';
            } else if (c >= u'a' && c <= u'f') {
                digit = c - u'a' + 10;
            } else if (c >= u'A' && c <= u'F') {
                digit = c - u'A' + 10;
            } else {
                return false;
            }
            value = char16_t(value * 16 + digit);
        }
        if (QChar::isSurrogate(value)) {
            return false;
        }
        _p += 5;
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)? with at most 15 digits: always a finite double.
    bool Number(QStringView *token, bool *integral)
    {
        const QChar *start = _p;
        int digits = 0;
        if (_p < _end && *_p == u'-') {
            ++_p;
        }
        if (_p < _end && *_p == u'0') {
            ++_p;
            ++digits;
        } else {
            while (_p < _end && *_p >= u'0' && *_p <= u'9') {
                ++_p;
                ++digits;
            }
        }
        if (digits == 0) {
            return false;
        }
        *integral = true;
        if (_p < _end && *_p == u'.') {
            ++_p;
            *integral = false;
            const int before = digits;
            while (_p < _end && *_p >= u'0' && *_p <= u'9') {
                ++_p;
                ++digits;
            }
            if (digits == before) {
                return false;
            }
        }
        if (_p < _end && (*_p == u'e' || *_p == u'E' || (*_p >= u'0' && *_p <= u'9'))) {
            return false;
        }
        *token = QStringView(start, _p);
        return digits <= 15;
    }

    bool Literal(QStringView word)
    {
        if (_end - _p < word.size() || QStringView(_p, word.size()) != word) {
            return false;
        }
        _p += word.size();
        return true;
    }

    bool Value(int depth, bool isCode)
    {
        if (_p == _end) {
            return false;
        }
        switch (_p->unicode()) {
        case u'{':
            return ObjectAt(depth + 1);
        case u'[':
            return ArrayAt(depth + 1);
        case u'"': {
            QStringView chars;
            if (!String(isCode ? &chars : nullptr)) {
                return false;
            }
            if (isCode) {
                hasCode = true;
                code = chars.toString();
            }
            return true;
        }
        case u't':
            return Literal(u"true") && NotCode(isCode);
        case u'f':
            return Literal(u"false") && NotCode(isCode);
        case u'n':
            return Literal(u"null") && NotCode(isCode);
        default: {
            QStringView token;
            bool integral = false;
            if (!Number(&token, &integral)) {
                return false;
            }
            if (isCode) {
                if (!integral) {
                    return false; // the reader's double text
                }
                hasCode = true;
                code = QString::number(token.toLongLong()); // "-0" reads as 0
            }
            return true;
        }
        }
    }

    bool NotCode(bool isCode)
    {
        if (isCode) {
            hasCode = false;
            code.clear();
        }
        return true;
    }

    bool ObjectAt(int depth)
    {
        if (depth > kMaxDepth || _p == _end || *_p != u'{') {
            return false;
        }
        ++_p;
        SkipSpace();
        if (_p < _end && *_p == u'}') {
            ++_p;
            return true;
        }
        for (;;) {
            QStringView key;
            if (!String(&key)) {
                return false;
            }
            SkipSpace();
            if (_p == _end || *_p != u':') {
                return false;
            }
            ++_p;
            SkipSpace();
            // The last "code" of the outermost object counts, as the reader keeps the last.
            const bool isCode = depth == 0 && key == u"code";
            if (isCode) {
                hasCode = false;
                code.clear();
            }
            if (!Value(depth, isCode)) {
                return false;
            }
            SkipSpace();
            if (_p == _end) {
                return false;
            }
            if (*_p == u'}') {
                ++_p;
                return true;
            }
            if (*_p != u',') {
                return false;
            }
            ++_p;
            SkipSpace();
        }
    }

    bool ArrayAt(int depth)
    {
        if (depth > kMaxDepth) {
            return false;
        }
        ++_p;
        SkipSpace();
        if (_p < _end && *_p == u']') {
            ++_p;
            return true;
        }
        for (;;) {
            if (!Value(depth, false)) {
                return false;
            }
            SkipSpace();
            if (_p == _end) {
                return false;
            }
            if (*_p == u']') {
                ++_p;
                return true;
            }
            if (*_p != u',') {
                return false;
            }
            ++_p;
            SkipSpace();
        }
    }

    const QChar *_p;
    const QChar *_end;
};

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

// Extra characters the JSON form of `c` takes: 1 for \" \\ \n and friends, 5 for \u00XX.
int EscapeExtra(char16_t c)
{
    if (c >= 0x20) {
        return c == u'"' || c == u'\\' ? 1 : 0;
    }
    switch (c) {
    case u'\n':
    case u'\r':
    case u'\t':
    case u'\b':
    case u'\f':
        return 1;
    default:
        return 5;
    }
}

// Writes the quoted JSON string of `text` at `d`; returns the end.
QChar *WriteJsonString(QChar *d, QStringView text)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    *d++ = u'"';
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\') {
            *d++ = ch;
            continue;
        }
        *d++ = u'\\';
        switch (c) {
        case u'"':
        case u'\\':
            *d++ = ch;
            break;
        case u'\n':
            *d++ = u'n';
            break;
        case u'\r':
            *d++ = u'r';
            break;
        case u'\t':
            *d++ = u't';
            break;
        case u'\b':
            *d++ = u'b';
            break;
        case u'\f':
            *d++ = u'f';
            break;
        default:
            *d++ = u'u';
            *d++ = u'0';
            *d++ = u'0';
            *d++ = QChar(kHex[c >> 4]);
            *d++ = QChar(kHex[c & 0xF]);
        }
    }
    *d++ = u'"';
    return d;
}

qsizetype JsonStringSize(QStringView text)
{
    qsizetype size = text.size() + 2;
    for (const QChar ch : text) {
        size += EscapeExtra(ch.unicode());
    }
    return size;
}

} // namespace

bool MessageEnvelope::IsJsonObject(const QString &line)
{
    if (MayBeObject(line) && StrictScanner(line).Scan() == StrictScanner::Verdict::Object) {
        return true;
    }
    QJsonObject object;
    return ParseObject(line, object);
}

QString MessageEnvelope::Wrap(const QString &code, QStringView msg)
{
    static constexpr QStringView kCode(u"{\"code\":", 8);
    static constexpr QStringView kMsg(u",\"msg\":", 7);
    // Short texts are written in one pass into room for the worst case (every character as
    // \u00XX); long ones are measured first, so that memory stays near the text's own size.
    constexpr qsizetype kOnePassLimit = 1024;
    const auto bound = [&](QStringView s) {
        return s.size() <= kOnePassLimit ? 6 * s.size() + 2 : JsonStringSize(s);
    };
    QString out(kCode.size() + bound(code) + kMsg.size() + bound(msg) + 1, Qt::Uninitialized);
    QChar *d = out.data();
    d = std::copy(kCode.begin(), kCode.end(), d);
    d = WriteJsonString(d, code);
    d = std::copy(kMsg.begin(), kMsg.end(), d);
    d = WriteJsonString(d, msg);
    *d++ = u'}';
    out.truncate(d - out.constData());
    return out;
}

namespace {

// A text line's code (the three digits after an escape, else "0") and the text it carries.
QStringView SplitPlain(const QString &line, QString *code)
{
    if (line.size() > 3 && line[0] == ESC && line[1].isDigit() && line[2].isDigit()
        && line[3].isDigit()) {
        *code = line.mid(1, 3);
        return QStringView(line).sliced(4);
    }
    *code = QStringLiteral("0");
    return line;
}

} // namespace

bool MessageEnvelope::PlainLine(const QString &line, QString *code, QString *text)
{
    if (MayBeObject(line)) {
        return false;
    }
    const QStringView carried = SplitPlain(line, code);
    // The whole line is shared, not copied.
    *text = carried.size() == line.size() ? line : carried.toString();
    return true;
}

MessageEnvelope MessageEnvelope::FromLine(const QString &line)
{
    MessageEnvelope envelope;
    if (MayBeObject(line)) {
        StrictScanner scanner(line);
        if (scanner.Scan() == StrictScanner::Verdict::Object) {
            envelope.hasCode = scanner.hasCode;
            envelope.code = std::move(scanner.code);
            envelope.json = line;
            return envelope;
        }
    }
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
    const QStringView text = SplitPlain(line, &envelope.code);
    envelope.json = Wrap(envelope.code, text);
    return envelope;
}

} // namespace Manager::Factories
