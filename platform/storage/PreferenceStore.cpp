#include "platform/storage/PreferenceStore.h"

#include "platform/engine/Log.h"
#include "platform/storage/DataFolder.h"

#include <charconv>
#include <memory>
#include <mutex>

#include <QSettings>

namespace Platform {
namespace {

// One INI section per type, so that the type survives the file: INI text alone cannot tell
// the integer 5 from the string "5".
const QString kIntGroup = QStringLiteral("int/");
const QString kFloatGroup = QStringLiteral("float/");
const QString kStringGroup = QStringLiteral("string/");

struct StoreState
{
    std::recursive_mutex mutex;
    std::unique_ptr<QSettings> settings;
};

StoreState &State()
{
    static StoreState state;
    return state;
}

QSettings &Settings(StoreState &s)
{
    if (!s.settings) {
        s.settings
            = std::make_unique<QSettings>(DataFolder::FilePath(QStringLiteral("preferences.ini")),
                                          QSettings::IniFormat);
    }
    return *s.settings;
}

// QSettings reads '/' and '\\' in a key as group separators; escaping them (and '%') keeps
// every key a single entry, so "a/b" and "a" never meet.
QString Escaped(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (c == QLatin1Char('%')) {
            out += QLatin1String("%25");
        } else if (c == QLatin1Char('/')) {
            out += QLatin1String("%2F");
        } else if (c == QLatin1Char('\\')) {
            out += QLatin1String("%5C");
        } else {
            out += c;
        }
    }
    return out;
}

bool ValidKey(const QString &key)
{
    if (key.isEmpty()) {
        Log::Error(QStringLiteral("[PreferenceStore] Empty key ignored (%1:%2)")
                       .arg(QString::fromLatin1(__FILE__))
                       .arg(__LINE__));
        return false;
    }
    return true;
}

// Stores `text` under `group` + key and drops the key from the other types' sections.
void Put(const QString &group, const QString &key, const QString &text)
{
    if (!ValidKey(key)) {
        return;
    }
    StoreState &s = State();
    std::lock_guard lock(s.mutex);
    QSettings &settings = Settings(s);
    for (const QString &other : {kIntGroup, kFloatGroup, kStringGroup}) {
        if (other != group) {
            settings.remove(other + Escaped(key));
        }
    }
    settings.setValue(group + Escaped(key), text);
}

// The stored text, or nothing when the key is absent in that type's section.
bool Take(const QString &group, const QString &key, QString *text)
{
    if (!ValidKey(key)) {
        return false;
    }
    StoreState &s = State();
    std::lock_guard lock(s.mutex);
    const QVariant value = Settings(s).value(group + Escaped(key));
    if (!value.isValid()) {
        return false;
    }
    *text = value.toString();
    return true;
}

} // namespace

int PreferenceStore::GetInt(const QString &key, int defaultValue)
{
    QString text;
    if (!Take(kIntGroup, key, &text)) {
        return defaultValue;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : defaultValue;
}

void PreferenceStore::SetInt(const QString &key, int value)
{
    Put(kIntGroup, key, QString::number(value));
}

float PreferenceStore::GetFloat(const QString &key, float defaultValue)
{
    QString text;
    if (!Take(kFloatGroup, key, &text)) {
        return defaultValue;
    }
    // from_chars: independent of the C locale and rounds to the nearest float, so the largest
    // float read back is the largest float and not an overflow.
    const QByteArray bytes = text.toLatin1();
    float value = 0.0f;
    const auto [end, error]
        = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (error != std::errc() || end != bytes.constData() + bytes.size()) {
        return defaultValue;
    }
    return value;
}

void PreferenceStore::SetFloat(const QString &key, float value)
{
    // The shortest text that reads back as exactly this float.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Put(kFloatGroup, key, QString::fromLatin1(buffer, error == std::errc() ? end - buffer : 0));
}

QString PreferenceStore::GetString(const QString &key, const QString &defaultValue)
{
    QString text;
    return Take(kStringGroup, key, &text) ? text : defaultValue;
}

void PreferenceStore::SetString(const QString &key, const QString &value)
{
    Put(kStringGroup, key, value);
}

bool PreferenceStore::HasKey(const QString &key)
{
    if (!ValidKey(key)) {
        return false;
    }
    StoreState &s = State();
    std::lock_guard lock(s.mutex);
    QSettings &settings = Settings(s);
    const QString name = Escaped(key);
    return settings.contains(kIntGroup + name) || settings.contains(kFloatGroup + name)
           || settings.contains(kStringGroup + name);
}

void PreferenceStore::DeleteKey(const QString &key)
{
    if (!ValidKey(key)) {
        return;
    }
    StoreState &s = State();
    std::lock_guard lock(s.mutex);
    QSettings &settings = Settings(s);
    for (const QString &group : {kIntGroup, kFloatGroup, kStringGroup}) {
        settings.remove(group + Escaped(key));
    }
}

void PreferenceStore::DeleteAll()
{
    StoreState &s = State();
    std::lock_guard lock(s.mutex);
    Settings(s).clear();
}

bool PreferenceStore::Save()
{
    StoreState &s = State();
    std::lock_guard lock(s.mutex);
    QSettings &settings = Settings(s);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        Log::Error(QStringLiteral("[PreferenceStore] Cannot write ") + settings.fileName());
        return false;
    }
    return true;
}

void PreferenceStore::Reopen()
{
    StoreState &s = State();
    std::lock_guard lock(s.mutex);
    if (s.settings) {
        s.settings->sync();
        s.settings.reset();
    }
}

QString PreferenceStore::FilePath()
{
    StoreState &s = State();
    std::lock_guard lock(s.mutex);
    return Settings(s).fileName();
}

} // namespace Platform
