#include "platform/storage/CredentialStore.h"

#include "platform/engine/Log.h"
#include "platform/storage/DataFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QHash>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace Platform {
namespace {

// How long one keyring call may take before the keyring counts as absent.
constexpr int kJobTimeoutMs = 5000;

struct CredentialState
{
    CredentialStore::Backend backend = CredentialStore::Backend::Keyring;
    QHash<QString, QString> memory; // service + key -> secret, Memory backend only
};

CredentialState &State()
{
    static CredentialState state;
    return state;
}

enum class Outcome
{
    Done,      // the job succeeded
    NotFound,  // the key does not exist
    Refused,   // the keyring answered but refused (access denied, cannot delete)
    NoKeyring  // nothing answered: no backend, a broken bus, or the time limit
};

struct JobResult
{
    Outcome outcome = Outcome::NoKeyring;
    QString text;  // read jobs: the secret
    QString error; // the keyring's own reason, never containing the secret
};

// Runs a keyring job to its end in a local event loop, bounded by kJobTimeoutMs.
// A job that outlives the limit deletes itself whenever it finishes.
JobResult Run(QKeychain::Job *job)
{
    JobResult result;
    if (!QCoreApplication::instance()) {
        delete job;
        result.error = QStringLiteral("no application object");
        return result;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        result.error = done->errorString();
        switch (done->error()) {
        case QKeychain::NoError:
            result.outcome = Outcome::Done;
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done)) {
                result.text = read->textData();
            }
            break;
        case QKeychain::EntryNotFound:
            result.outcome = Outcome::NotFound;
            break;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
        case QKeychain::CouldNotDeleteEntry:
            result.outcome = Outcome::Refused;
            break;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
        case QKeychain::OtherError:
            result.outcome = Outcome::NoKeyring;
            break;
        }
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        result.outcome = Outcome::NoKeyring;
        result.error = QStringLiteral("no answer within %1 s").arg(kJobTimeoutMs / 1000);
    }
    return result;
}

void SwitchToMemory(const QString &reason)
{
    CredentialState &s = State();
    if (s.backend == CredentialStore::Backend::Memory) {
        return;
    }
    s.backend = CredentialStore::Backend::Memory;
    Log::Warning(QStringLiteral("[CredentialStore] No keyring answered (%1); secrets are kept "
                                "in memory for this run only.")
                     .arg(reason));
}

QString MemoryKey(const QString &key)
{
    return CredentialStore::ServiceName() + QLatin1Char('/') + key;
}

} // namespace

bool CredentialStore::Write(const QString &key, const QString &secret)
{
    CredentialState &s = State();
    if (s.backend == Backend::Keyring) {
        auto *job = new QKeychain::WritePasswordJob(ServiceName());
        job->setKey(key);
        job->setTextData(secret);
        const JobResult result = Run(job);
        if (result.outcome == Outcome::Done) {
            return true;
        }
        if (result.outcome != Outcome::NoKeyring) {
            Log::Warning(QStringLiteral("[CredentialStore] The keyring refused to store \"%1\": %2")
                             .arg(key, result.error));
            return false;
        }
        SwitchToMemory(result.error);
    }
    s.memory.insert(MemoryKey(key), secret);
    return true;
}

std::optional<QString> CredentialStore::Read(const QString &key)
{
    CredentialState &s = State();
    if (s.backend == Backend::Keyring) {
        auto *job = new QKeychain::ReadPasswordJob(ServiceName());
        job->setKey(key);
        const JobResult result = Run(job);
        switch (result.outcome) {
        case Outcome::Done:
            return result.text;
        case Outcome::NotFound:
            return std::nullopt;
        case Outcome::Refused:
            Log::Warning(QStringLiteral("[CredentialStore] The keyring refused to read \"%1\": %2")
                             .arg(key, result.error));
            return std::nullopt;
        case Outcome::NoKeyring:
            SwitchToMemory(result.error);
            break;
        }
    }
    const auto found = s.memory.constFind(MemoryKey(key));
    if (found == s.memory.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

bool CredentialStore::Delete(const QString &key)
{
    CredentialState &s = State();
    if (s.backend == Backend::Keyring) {
        auto *job = new QKeychain::DeletePasswordJob(ServiceName());
        job->setKey(key);
        const JobResult result = Run(job);
        switch (result.outcome) {
        case Outcome::Done:
        case Outcome::NotFound:
            return true;
        case Outcome::Refused:
            Log::Warning(
                QStringLiteral("[CredentialStore] The keyring refused to delete \"%1\": %2")
                    .arg(key, result.error));
            return false;
        case Outcome::NoKeyring:
            SwitchToMemory(result.error);
            break;
        }
    }
    s.memory.remove(MemoryKey(key));
    return true;
}

CredentialStore::Backend CredentialStore::CurrentBackend()
{
    return State().backend;
}

QString CredentialStore::ServiceName()
{
    const QByteArray hash = QCryptographicHash::hash(DataFolder::Path().toUtf8(),
                                                     QCryptographicHash::Sha256);
    return QStringLiteral("mudclient-") + QString::fromLatin1(hash.toHex().left(16));
}

void CredentialStore::ResetForTests()
{
    CredentialState &s = State();
    s.backend = Backend::Keyring;
    s.memory.clear();
}

} // namespace Platform
