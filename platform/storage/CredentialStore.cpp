/*
 * Keeps secrets in the system keyring through QtKeychain, and in memory for the rest of the run
 * once the keyring fails to answer. Each request is a function that builds a keychain job; one
 * worker thread runs it and hands the outcome back through a shared Answer. Synchronous calls
 * block on that Answer for a limited time, while asynchronous ones return a job object that the
 * caller must poll. Polling also applies the outcome, so the store's state, which has no lock, is
 * touched on the callers' side and not by the worker.
 */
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
#include <QDeadlineTimer>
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
    // The default lets code that gives up waiting fill in only the error and still report that
    // nothing answered.
    Outcome outcome = Outcome::NoKeyring;
    QString text;  // read jobs: the secret
    QString error; // the keyring's own reason, never containing the secret
};

// Filled on the worker thread, waited for on the main thread.
struct Answer
{
    // Guards finished and result. Both sides hold the Answer by shared pointer, so a reply that
    // comes after the waiter gave up is still written to living memory.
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
    // Counts as no answer, so it moves the store to memory, whereas a refusal leaves the keyring
    // in use.
    case QKeychain::OtherError:
        break;
    }
    return Outcome::NoKeyring;
}

// The keyring is spoken to on its own thread: a keyring call that hangs (a bus that never
// answers) then costs the main thread only the bounded wait, and the main thread never runs a
// nested event loop that could re-enter the frame loop from its timer.
// Closed only by tests: holds the worker before each job, as a keyring prompt would.
class Gate final
{
public:
    void Set(bool closed)
    {
        std::lock_guard lock(_mutex);
        _closed = closed;
        _changed.notify_all();
    }
    void WaitOpen()
    {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return !_closed; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _closed = false;
};

Gate s_gate;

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

    // Returns at once; the lambda runs later in the worker's event loop, because _context lives on
    // that thread. The job is created and started there too, so the function passed in must carry
    // copies of what it needs.
    std::shared_ptr<Answer> Submit(JobFactory make)
    {
        auto answer = std::make_shared<Answer>();
        QMetaObject::invokeMethod(
            _context,
            [answer, make = std::move(make)] {
                s_gate.WaitOpen();
                QKeychain::Job *job = make();
                job->setAutoDelete(true);
                // Makes the job fail rather than store the secret unencrypted when there is no
                // keyring.
                job->setInsecureFallback(false);
                // Connected before start, so that the answer cannot be missed. The secret is
                // copied out here because the job deletes itself once it has finished.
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
        // The gate is opened first: a worker still held there could not leave its thread within
        // the second allowed below.
        s_gate.Set(false);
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
    QHash<QString, QString> pending; // service + key -> secret of a write not yet answered
    // Blocks the calling thread for up to 3 seconds, whereas the asynchronous limit below is only
    // compared when a job is polled and blocks nobody.
    int waitLimitMs = 3000;
    int asyncWaitLimitMs = 120000;
};

CredentialState &State()
{
    static CredentialState state;
    return state;
}

// The same, for code inside CredentialJob::State, where State names that record.
CredentialState &Shared()
{
    return State();
}

// Turns a queued job into a blocking call. A missing worker and a timeout are both reported as
// NoKeyring. A timeout does not cancel the job, which may still finish in the keyring later.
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
    // The condition is tested before waiting, so an answer that came between Submit and the lock
    // is not missed, and a spurious wake-up does not end the wait.
    if (!answer->ready.wait_for(lock, std::chrono::milliseconds(limit), [&] {
            return answer->finished;
        })) {
        JobResult result;
        result.error = QStringLiteral("no answer within %1 ms").arg(limit);
        return result;
    }
    return answer->result;
}

// Holds for the rest of the run, since only ResetForTests goes back to the keyring. The early
// return keeps the warning to one per switch.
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

struct CredentialJob::State
{
    enum class Kind
    {
        Read,
        Write
    };
    Kind kind = Kind::Read;
    QString key;
    QString secret;
    std::shared_ptr<Answer> answer; // null when no worker could be started
    QDeadlineTimer deadline;
    bool done = false;
    bool persisted = false;
    std::optional<QString> result;

    // Applies the outcome once and settles what Persisted and Secret will report. A write that
    // found no keyring is kept in memory but leaves persisted false; a refused write is not put in
    // memory.
    void Finish(Outcome outcome, const JobResult &job)
    {
        done = true;
        CredentialState &s = Shared();
        const QString memoryKey = MemoryKey(key);
        // The entry goes only if it still holds this job's secret. If "one" and then "two" are
        // written to a key, the answer for "one" must leave "two" pending, so that reads keep
        // returning the newest value.
        if (kind == Kind::Write && s.pending.value(memoryKey) == secret) {
            s.pending.remove(memoryKey);
        }
        switch (outcome) {
        case Outcome::Done:
            persisted = kind == Kind::Write;
            if (kind == Kind::Read) {
                result = job.text;
            }
            return;
        case Outcome::NotFound:
            return;
        case Outcome::Refused:
            Log::Warning(QStringLiteral("[CredentialStore] The keyring refused \"%1\": %2")
                             .arg(key, job.error));
            return;
        case Outcome::NoKeyring:
            SwitchToMemory(job.error);
            if (kind == Kind::Write) {
                s.memory.insert(memoryKey, secret);
            } else {
                const auto found = s.memory.constFind(memoryKey);
                if (found != s.memory.constEnd()) {
                    result = *found;
                }
            }
            return;
        }
    }
};

CredentialJob::CredentialJob(std::shared_ptr<State> state) : _state(std::move(state)) {}

CredentialJob::~CredentialJob() = default;

// Polling is what moves a job forward: the first call after the answer or the deadline runs
// Finish. Until then Persisted is false, Secret is empty and a pending write stays pending. Later
// calls return true without applying the outcome again.
bool CredentialJob::IsDone() const
{
    State &st = *_state;
    if (st.done) {
        return true;
    }
    if (!st.answer) {
        JobResult none;
        none.error = QStringLiteral("no application object");
        st.Finish(Outcome::NoKeyring, none);
        return true;
    }
    {
        std::lock_guard lock(st.answer->mutex);
        // Looked at before the deadline, so an answer that has arrived counts even if the poll
        // comes late.
        if (st.answer->finished) {
            const JobResult result = st.answer->result;
            st.Finish(result.outcome, result);
            return true;
        }
    }
    if (st.deadline.hasExpired()) {
        JobResult late;
        late.error = QStringLiteral("no answer within %1 ms").arg(Shared().asyncWaitLimitMs);
        st.Finish(Outcome::NoKeyring, late);
        return true;
    }
    return false;
}

bool CredentialJob::Persisted() const
{
    return _state->done && _state->persisted;
}

// Empty both while the job runs and when the key was not found, so the caller needs IsDone to tell
// them apart.
std::optional<QString> CredentialJob::Secret() const
{
    return _state->done ? _state->result : std::nullopt;
}

namespace {

std::shared_ptr<CredentialJob> StartJob(std::shared_ptr<CredentialJob::State> st,
                                        KeyringWorker::JobFactory make)
{
    CredentialState &s = State();
    if (s.backend == CredentialStore::Backend::Memory) {
        // Already known to be unreachable: answer from memory at once.
        JobResult none;
        none.error = QStringLiteral("no keyring in this run");
        st->Finish(Outcome::NoKeyring, none);
    } else if (KeyringWorker *worker = KeyringWorker::Get()) {
        st->answer = worker->Submit(std::move(make));
        st->deadline = QDeadlineTimer(s.asyncWaitLimitMs);
    }
    return std::make_shared<CredentialJob>(std::move(st));
}

} // namespace

std::shared_ptr<CredentialJob> CredentialStore::WriteAsync(const QString &key,
                                                           const QString &secret)
{
    auto st = std::make_shared<CredentialJob::State>();
    st->kind = CredentialJob::State::Kind::Write;
    st->key = key;
    st->secret = secret;
    // Must come before StartJob, which may finish the job at once and then has to find this entry
    // to remove it. From here on reads return the new secret without asking the keyring.
    State().pending.insert(MemoryKey(key), secret);
    return StartJob(std::move(st), [service = ServiceName(), key, secret] {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(secret);
        return job;
    });
}

std::shared_ptr<CredentialJob> CredentialStore::ReadAsync(const QString &key)
{
    auto st = std::make_shared<CredentialJob::State>();
    st->key = key;
    const auto pending = State().pending.constFind(MemoryKey(key));
    if (pending != State().pending.constEnd()) {
        st->done = true;
        st->result = *pending;
        return std::make_shared<CredentialJob>(std::move(st));
    }
    return StartJob(std::move(st), [service = ServiceName(), key] {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        return job;
    });
}

int CredentialStore::AsyncWaitLimitMs()
{
    return State().asyncWaitLimitMs;
}

void CredentialStore::SetAsyncWaitLimitMs(int ms)
{
    // Values below 1 become 1, which matters because QDeadlineTimer takes -1 as never expiring.
    // Jobs already started keep the deadline they were given.
    State().asyncWaitLimitMs = ms < 1 ? 1 : ms;
}

void CredentialStore::HoldAnswersForTests(bool hold)
{
    s_gate.Set(hold);
}

// True means that the secret was stored, but not always in the keyring: after the fallback it
// lives in memory and is lost when the program ends. CurrentBackend tells the two apart. False
// means that the keyring refused.
bool CredentialStore::Write(const QString &key, const QString &secret)
{
    CredentialState &s = State();
    // This call replaces a pending asynchronous write to the key, whose secret would otherwise
    // hide the new one from Read.
    s.pending.remove(MemoryKey(key));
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
    // A write still waiting for the keyring is the newest value; asking the keyring now would
    // queue behind that write and wait as long.
    if (const auto pending = s.pending.constFind(MemoryKey(key)); pending != s.pending.constEnd()) {
        return *pending;
    }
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
    s.pending.remove(MemoryKey(key));
    if (s.backend == Backend::Keyring) {
        const JobResult result = Run([service = ServiceName(), key] {
            auto *job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        });
        switch (result.outcome) {
        case Outcome::Done:
        // A key that was not there counts as deleted, so deleting it twice succeeds both times.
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
    // The name depends on the data folder alone: 16 hexadecimal digits, the first 64 bits of the
    // hash, stand for its path. Two folders thus keep separate secrets, and after a change of path
    // the entries stored under the old one are no longer found.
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
    // The wait limits, the gate and a running worker stay as they are, so a test that changed them
    // must restore them itself.
    CredentialState &s = State();
    s.backend = Backend::Keyring;
    s.memory.clear();
    s.pending.clear();
}

} // namespace Platform
