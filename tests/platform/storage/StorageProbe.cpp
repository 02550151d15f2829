// A separate process for the storage tests: it runs the commands after "--" in order and prints
// one line per reading command, so a test can write in one process and read in the next.
//   pref-set-int K V | pref-set-float K V | pref-set-string K V | pref-delete K | pref-save
//   pref-get K            -> "int:V", "float:V", "string:V" or "absent"
//   cred-write K V | cred-delete K
//   cred-read K           -> "found:V" or "absent"
//   cred-backend          -> "keyring" or "memory"
//   paths                 -> "data:PATH" and "config:PATH"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/PreferenceStore.h"

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

using namespace Platform;

namespace {

void Print(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString TypedValue(const QString &key)
{
    // A sentinel default tells "absent or another type" apart from a stored value.
    constexpr int kNoInt = -2147483647;
    if (const int v = PreferenceStore::GetInt(key, kNoInt); v != kNoInt) {
        return QStringLiteral("int:%1").arg(v);
    }
    if (const float v = PreferenceStore::GetFloat(key, -1e30f); v != -1e30f) {
        return QStringLiteral("float:") + QString::number(double(v), 'g', 9);
    }
    const QString none = QStringLiteral("\x01none");
    if (const QString v = PreferenceStore::GetString(key, none); v != none) {
        return QStringLiteral("string:") + v;
    }
    return QStringLiteral("absent");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    DataFolder::Init(args);
    const qsizetype start = args.indexOf(QStringLiteral("--"));
    if (start < 0) {
        std::fputs("usage: storage_probe [--data-dir D] [--config F] -- commands...\n", stderr);
        return 2;
    }
    for (qsizetype i = start + 1; i < args.size(); ++i) {
        const QString &command = args[i];
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (command == QLatin1String("pref-set-int")) {
            const QString key = next();
            PreferenceStore::SetInt(key, next().toInt());
        } else if (command == QLatin1String("pref-set-float")) {
            const QString key = next();
            PreferenceStore::SetFloat(key, next().toFloat());
        } else if (command == QLatin1String("pref-set-string")) {
            const QString key = next();
            PreferenceStore::SetString(key, next());
        } else if (command == QLatin1String("pref-delete")) {
            PreferenceStore::DeleteKey(next());
        } else if (command == QLatin1String("pref-save")) {
            if (!PreferenceStore::Save()) {
                return 3;
            }
        } else if (command == QLatin1String("pref-get")) {
            Print(TypedValue(next()));
        } else if (command == QLatin1String("cred-write")) {
            const QString key = next();
            if (!CredentialStore::Write(key, next())) {
                return 4;
            }
        } else if (command == QLatin1String("cred-read")) {
            const std::optional<QString> secret = CredentialStore::Read(next());
            Print(secret ? QStringLiteral("found:") + *secret : QStringLiteral("absent"));
        } else if (command == QLatin1String("cred-delete")) {
            if (!CredentialStore::Delete(next())) {
                return 5;
            }
        } else if (command == QLatin1String("cred-backend")) {
            Print(CredentialStore::CurrentBackend() == CredentialStore::Backend::Keyring
                      ? QStringLiteral("keyring")
                      : QStringLiteral("memory"));
        } else if (command == QLatin1String("paths")) {
            Print(QStringLiteral("data:") + DataFolder::Path());
            Print(QStringLiteral("config:") + DataFolder::ConfigPath());
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.toUtf8().constData());
            return 2;
        }
    }
    return 0;
}
