/*
 * Turns the command line into a WorldOptions value, or into one message saying why that cannot be
 * done. Parse lets QCommandLineParser split the arguments, starts from the struct's defaults and
 * overwrites a field when its option was given, leaving numbers and their ranges to ReadPort and
 * ReadInt. A request for help leaves by the same path as a failure, with the help text in place of
 * an error.
 */
#include "WorldOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace MudWorld {

namespace {

// True means the target is usable, either freshly set or still holding its default; on false the
// target is unchanged and the error names the option.
bool ReadPort(const QCommandLineParser &parser, const QString &name, quint16 *port, QString *error)
{
    if (!parser.isSet(name)) {
        return true;
    }
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    // The range test has to come before the cast to quint16: 65536 would wrap to 0, which asks for
    // a free port.
    if (!ok || value > 65535) {
        *error = QStringLiteral("invalid --%1: %2").arg(name, parser.value(name));
        return false;
    }
    *port = static_cast<quint16>(value);
    return true;
}

bool ReadInt(const QCommandLineParser &parser,
             const QString &name,
             int minimum,
             int maximum,
             int *target,
             QString *error)
{
    if (!parser.isSet(name)) {
        return true;
    }
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < minimum || value > maximum) {
        *error = QStringLiteral("invalid --%1: %2 (allowed %3 to %4)")
                     .arg(name, parser.value(name))
                     .arg(minimum)
                     .arg(maximum);
        return false;
    }
    *target = value;
    return true;
}

} // namespace

std::optional<WorldOptions> WorldOptions::Parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("mudworld: local game server, account service and content service"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("config"), QStringLiteral("Configuration record (game.json)."), QStringLiteral("file")},
        {QStringLiteral("data-dir"), QStringLiteral("Folder for accounts, characters and logs."), QStringLiteral("dir")},
        {QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address")},
        {QStringLiteral("game-port"), QStringLiteral("Game server port, 0 for a free one."), QStringLiteral("port")},
        {QStringLiteral("account-port"), QStringLiteral("Account service port, 0 for a free one."), QStringLiteral("port")},
        {QStringLiteral("content-port"), QStringLiteral("Content service port, 0 for a free one."), QStringLiteral("port")},
        {QStringLiteral("pbkdf2-iterations"), QStringLiteral("Iterations of new password hashes."), QStringLiteral("n")},
        {QStringLiteral("max-connections"), QStringLiteral("Connections served at once, per service."), QStringLiteral("n")},
        {QStringLiteral("max-peer-connections"), QStringLiteral("Connections at once from one address, per service."), QStringLiteral("n")},
        {QStringLiteral("http-head-timeout"), QStringLiteral("Milliseconds an HTTP request's head may take."), QStringLiteral("ms")},
        {QStringLiteral("http-body-timeout"), QStringLiteral("Milliseconds an HTTP request's body may take."), QStringLiteral("ms")},
        {QStringLiteral("max-line"), QStringLiteral("Longest accepted input line in bytes."), QStringLiteral("bytes")},
        {QStringLiteral("drop-after-lines"), QStringLiteral("Cut each game session after it has handled n lines (for tests)."), QStringLiteral("n")},
        {QStringLiteral("fast"), QStringLiteral("Run world timers fast (for tests).")},
    });
    // The first element must be the program name, which parse() skips. Unlike process(), parse()
    // returns its failures instead of ending the program, so the caller decides what to print.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // parse() merely records the help option, so it is answered here.
    if (parser.isSet(QStringLiteral("help"))) {
        *error = parser.helpText();
        return std::nullopt;
    }
    // Without this test, "fast" typed without its dashes would be ignored and the world would
    // start at normal speed.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    WorldOptions options;
    options.configPath = parser.value(QStringLiteral("config"));
    options.dataDir = parser.value(QStringLiteral("data-dir"));
    // An empty value counts as absent. The generic data location is not specific to a program, so
    // a folder name is added to it.
    if (options.dataDir.isEmpty()) {
        options.dataDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                              .filePath(QStringLiteral("mudworld"));
    }
    if (parser.isSet(QStringLiteral("listen"))) {
        if (!options.listen.setAddress(parser.value(QStringLiteral("listen")))) {
            *error = QStringLiteral("invalid --listen: %1").arg(parser.value(QStringLiteral("listen")));
            return std::nullopt;
        }
    }
    options.fast = parser.isSet(QStringLiteral("fast"));
    // The chain stops at the first failure, so the error describes one option, in the order
    // written here. Values already stored do not matter then, because the partly filled options
    // are discarded.
    if (!ReadPort(parser, QStringLiteral("game-port"), &options.gamePort, error)
        || !ReadPort(parser, QStringLiteral("account-port"), &options.accountPort, error)
        || !ReadPort(parser, QStringLiteral("content-port"), &options.contentPort, error)
        || !ReadInt(parser, QStringLiteral("pbkdf2-iterations"), 1, 10000000, &options.pbkdf2Iterations, error)
        || !ReadInt(parser, QStringLiteral("max-connections"), 1, 10000, &options.maxConnections, error)
        || !ReadInt(parser, QStringLiteral("max-peer-connections"), 1, 10000, &options.maxPeerConnections, error)
        || !ReadInt(parser, QStringLiteral("http-head-timeout"), 100, 600000, &options.httpHeadTimeoutMs, error)
        || !ReadInt(parser, QStringLiteral("http-body-timeout"), 100, 600000, &options.httpBodyTimeoutMs, error)
        || !ReadInt(parser, QStringLiteral("max-line"), 256, 1 << 20, &options.maxLineBytes, error)
        || !ReadInt(parser, QStringLiteral("drop-after-lines"), 0, 1000000, &options.dropAfterLines, error)) {
        return std::nullopt;
    }
    return options;
}

} // namespace MudWorld
