/*
 * Chooses the data folder and the configuration path once and hands out copies of them. Init fixes
 * both from the arguments; if Path or ConfigPath is called first, Ready does the same with no
 * arguments. Both paths live in one shared state behind a mutex, which the public functions take
 * before calling the helpers.
 */
#include "platform/storage/DataFolder.h"

#include "platform/engine/Log.h"

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform {
namespace {

// The mutex guards the other three fields. It is not recursive, so code running under it must not
// call Path, ConfigPath or FilePath.
struct FolderState
{
    std::mutex mutex;
    bool initialised = false;
    QString dataPath;
    QString configPath;
};

FolderState &State()
{
    static FolderState state;
    return state;
}

// The value of `--name VALUE` or `--name=VALUE`; the last one wins, as with most tools.
QString OptionValue(const QStringList &args, const QString &name)
{
    const QString flag = QStringLiteral("--") + name;
    const QString prefix = flag + QLatin1Char('=');
    QString value;
    // Starts at 1 because the first argument is the program's name. Given "--config a.json
    // --config=b.json" the result is b.json. A flag that comes last without a value is ignored.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size()) {
            value = args[++i];
        } else if (args[i].startsWith(prefix)) {
            value = args[i].mid(prefix.size());
        }
    }
    return value;
}

QString DefaultDataPath()
{
    // A variable that is set but empty counts as unset.
    const QString fromEnv = qEnvironmentVariable("MUDCLIENT_DATA_DIR");
    if (!fromEnv.isEmpty()) {
        return fromEnv;
    }
    QString standard = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (standard.isEmpty()) {
        standard = QDir::home().filePath(QStringLiteral(".mudclient"));
    }
    return standard;
}

// The nearest match wins: from /a/b it tries /a/b, then /a, then /. An empty result means the top
// was reached, where cdUp fails.
QString FindConfigUpwards(const QString &start)
{
    QDir dir(start);
    while (true) {
        const QString candidate = dir.filePath(QStringLiteral("config/game.json"));
        if (QFileInfo::exists(candidate)) {
            return QFileInfo(candidate).absoluteFilePath();
        }
        if (!dir.cdUp()) {
            return QString();
        }
    }
}

QString DefaultConfigPath()
{
    // applicationDirPath needs an application object, so without one the search begins at the
    // working folder.
    if (QCoreApplication::instance()) {
        const QString found = FindConfigUpwards(QCoreApplication::applicationDirPath());
        if (!found.isEmpty()) {
            return found;
        }
    }
    const QString found = FindConfigUpwards(QDir::currentPath());
    if (!found.isEmpty()) {
        return found;
    }
    // Not found anywhere: name the usual place so that the loader's error says what is missing.
    return QDir::current().absoluteFilePath(QStringLiteral("config/game.json"));
}

void MakeFolder(const QString &path)
{
    if (!QDir().mkpath(path)) {
        Log::Error(QStringLiteral("[DataFolder] Cannot create the data folder ") + path);
    }
}

// The caller must hold the mutex. Running it again replaces both paths.
void InitLocked(FolderState &s, const QStringList &args)
{
    const QString dataArg = OptionValue(args, QStringLiteral("data-dir"));
    // Made absolute right away, so that a later change of working folder cannot move the data
    // folder. This covers a relative value from the environment too.
    s.dataPath = QDir::cleanPath(
        QDir::current().absoluteFilePath(dataArg.isEmpty() ? DefaultDataPath() : dataArg));
    const QString configArg = OptionValue(args, QStringLiteral("config"));
    s.configPath = configArg.isEmpty()
                       ? DefaultConfigPath()
                       : QDir::cleanPath(QDir::current().absoluteFilePath(configArg));
    // Set even if creating the folder fails below, so later calls keep the chosen path and do not
    // try again.
    s.initialised = true;
    MakeFolder(s.dataPath);
}

// The caller must hold the mutex, as the lazy set-up writes the shared state.
FolderState &Ready()
{
    FolderState &s = State();
    if (!s.initialised) {
        InitLocked(s, {});
    }
    return s;
}

} // namespace

void DataFolder::Init(const QStringList &args)
{
    FolderState &s = State();
    std::lock_guard lock(s.mutex);
    InitLocked(s, args);
}

QString DataFolder::Path()
{
    // The lock lasts until the returned copy is made, so a concurrent Init cannot change the
    // string midway.
    std::lock_guard lock(State().mutex);
    return Ready().dataPath;
}

QString DataFolder::ConfigPath()
{
    std::lock_guard lock(State().mutex);
    return Ready().configPath;
}

QString DataFolder::FilePath(const QString &relative)
{
    // Takes no lock itself, because Path does.
    return QDir(Path()).filePath(relative);
}

} // namespace Platform
