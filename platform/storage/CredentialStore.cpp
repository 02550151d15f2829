#include "platform/storage/CredentialStore.h"

#include "platform/engine/Log.h"
#include "platform/storage/DataFolder.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QThread>
#include <qt6keychain/keychain.h>

namespace Platform {
namespace {

enum class Outcome
{
    Done,     // the job succeeded
    NotFound, // the key does not exist
    Refused,  // the keyring answered but refused (access denied, cannot delete)
    NoKeyring // nothing answered: no backend, a broken bus, or the time limit
};

struct JobResult
{
    Outcome outcome = Outcome::NoKeyring;
    QString text;  // read jobs: the secret
    QString error; // the keyring's own reason, never containing the secret
};

// Filled on the worker thread, waited for on the main thread.
struct Answer
{
    std::mutex mutex;
    std::condition_variable ready;
    bool finished = false;
    JobResult result;
};

Outcome OutcomeOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return Outcome::Done;
    case QKeychain::EntryNotFound:
        return Outcome::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        return Outcome::Refused;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        break;
    }
    return Outcome::NoKeyring;
}

// The keyring is spoken to on its own thread: a keyring call that hangs (a bus that never
// answers) then costs the main thread only the bounded wait, and the main thread never runs a
// nested event loop that could re-enter the frame loop from its timer.
class KeyringWorker final
{
public:
    using JobFactory = std::function<QKeychain::Job *()>;

    // The worker, started on first use; null without an application object.
    static KeyringWorker *Get()
    {
        if (!s_worker && QCoreApplication::instance()) {
            s_worker = new KeyringWorker;
            qAddPostRoutine(&KeyringWorker::Shutdown);
        }
        return s_worker;
    }

    std::shared_ptr<Answer> Submit(JobFactory make)
    {
        auto answer = std::make_shared<Answer>();
        QMetaObject::invokeMethod(
            _context,
            [answer, make = std::move(make)] {
                QKeychain::Job *job = make();
                job->setAutoDelete(true);
                job->setInsecureFallback(false);
                QObject::connect(job, &QKeychain::Job::finished, [answer](QKeychain::Job *done) {
                    std::lock_guard lock(answer->mutex);
                    answer->result.outcome = OutcomeOf(done->error());
                    answer->result.error = done->errorString();
                    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done);
                        read && done->error() == QKeychain::NoError) {
                        answer->result.text = read->textData();
                    }
                    answer->finished = true;
                    answer->ready.notify_all();
                });
                job->start();
            },
            Qt::QueuedConnection);
        return answer;
    }

private:
    KeyringWorker()
    {
        _thread.setObjectName(QStringLiteral("keyring"));
        _context = new QObject;
        _context->moveToThread(&_thread);
        QObject::connect(&_thread, &QThread::finished, _context, &QObject::deleteLater);
        _thread.start();
    }

    // Runs as the application object goes: a thread still stuck in a keyring call is left
    // behind rather than destroyed while running.
    static void Shutdown()
    {
        KeyringWorker *worker = std::exchange(s_worker, nullptr);
        if (!worker) {
            return;
        }
        worker->_thread.quit();
        if (worker->_thread.wait(1000)) {
            delete worker;
        }
    }

    static inline KeyringWorker *s_worker = nullptr;
    QThread _thread;
    QObject *_context = nullptr;
};

struct CredentialState
{
    CredentialStore::Backend backend = CredentialStore::Backend::Keyring;
    QHash<QString, QString> memory; // service + key -> secret, Memory backend only
    int waitLimitMs = 3000;
};

CredentialState &State()
{
    static CredentialState state;
    return state;
}

JobResult Run(KeyringWorker::JobFactory make)
{
    KeyringWorker *worker = KeyringWorker::Get();
    if (!worker) {
        JobResult result;
        result.error = QStringLiteral("no application object");
        return result;
    }
    const std::shared_ptr<Answer> answer = worker->Submit(std::move(make));
    std::unique_lock lock(answer->mutex);
    const int limit = State().waitLimitMs;
    if (!answer->ready.wait_for(lock, std::chrono::milliseconds(limit), [&] {
            return answer->finished;
        })) {
        JobResult result;
        result.error = QStringLiteral("no answer within %1 ms").arg(limit);
        return result;
    }
    return answer->result;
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
        const JobResult result = Run([service = ServiceName(), key, secret] {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setKey(key);
            job->setTextData(secret);
            return job;
        });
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
        const JobResult result = Run([service = ServiceName(), key] {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        });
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
        const JobResult result = Run([service = ServiceName(), key] {
            auto *job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        });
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
    const QByteArray hash
        = QCryptographicHash::hash(DataFolder::Path().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("mudclient-") + QString::fromLatin1(hash.toHex().left(16));
}

int CredentialStore::WaitLimitMs()
{
    return State().waitLimitMs;
}

void CredentialStore::SetWaitLimitMs(int ms)
{
    State().waitLimitMs = ms < 1 ? 1 : ms;
}

void CredentialStore::ResetForTests()
{
    CredentialState &s = State();
    s.backend = Backend::Keyring;
    s.memory.clear();
}

} // namespace Platform
