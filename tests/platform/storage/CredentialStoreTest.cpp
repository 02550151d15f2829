// Runs inside its own private session bus with an unlocked keyring (see CMakeLists.txt).
#include "platform/storage/CredentialStore.h"

#include "ProbeProcess.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Platform;

namespace {

// Catches log entries above or below Info that are raised in this process, so a test can demand
// silence or print what went wrong. Entries logged inside a probe process do not reach this list;
// the tests that use the probe look at its standard error instead.
class CredentialStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is used through static calls, so tests in this binary share it. Resetting
        // before the listener is added keeps anything logged by the reset out of warnings.
        CredentialStore::ResetForTests();
        _listener = Log::AddListener([this](const LogEntry &entry) {
            if (entry.level != LogLevel::Info) {
                warnings.append(entry.message);
            }
        });
    }
    // The listener captures this, so it has to be gone before the fixture is destroyed.
    void TearDown() override { Log::RemoveListener(_listener); }

    QStringList warnings;

private:
    int _listener = 0;
};

// Builds an environment for a probe process in which no session bus can be reached. It edits a
// copy, so this process and later probes keep the working keyring.
QProcessEnvironment WithoutKeyring()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    env.remove("DISPLAY"); // no display: nothing may start a bus for us either
    return env;
}

} // namespace

TEST_F(CredentialStoreTest, KeyringStoresReplacesAndDeletesSecrets)
{
    // Mixes punctuation, non-Latin text and a trailing newline, so trimming or a narrow encoding
    // on the way to the keyring and back would break the comparison.
    const QString secret = QStringLiteral("p@ss 密码 ║\n");
    ASSERT_TRUE(CredentialStore::Write("Password", secret));
    EXPECT_EQ(CredentialStore::CurrentBackend(), CredentialStore::Backend::Keyring)
        << warnings.join('\n').toStdString();
    EXPECT_EQ(CredentialStore::Read("Password"), secret);

    // Writing the same key again must replace the entry, not add a second one: a leftover first
    // secret could still turn up after the single Delete below.
    ASSERT_TRUE(CredentialStore::Write("Password", "second"));
    EXPECT_EQ(CredentialStore::Read("Password"), QString("second"));

    EXPECT_TRUE(CredentialStore::Delete("Password"));
    EXPECT_EQ(CredentialStore::Read("Password"), std::nullopt);
    EXPECT_TRUE(CredentialStore::Delete("Password")) << "deleting a missing key is not a failure";
    EXPECT_EQ(CredentialStore::Read("never-written"), std::nullopt);
    EXPECT_EQ(CredentialStore::CurrentBackend(), CredentialStore::Backend::Keyring);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(CredentialStoreTest, SecretSurvivesTheProcessThatStoredIt)
{
    QTemporaryDir dir;
    const QStringList options{"--data-dir", dir.path()};
    // cred-write prints nothing on success, so the backend name is the only line expected.
    const ProbeProcess::Result writer
        = ProbeProcess::Run(options, {"cred-write", "Password", "秘密-42", "cred-backend"});
    ASSERT_EQ(writer.exitCode, 0) << writer.errors.toStdString();
    EXPECT_EQ(writer.lines, QStringList{"keyring"});

    // The probe exits with 5 when a delete fails, so exit code 0 covers the delete, which prints
    // nothing.
    const ProbeProcess::Result reader
        = ProbeProcess::Run(options, {"cred-read", "Password", "cred-delete", "Password"});
    ASSERT_EQ(reader.exitCode, 0) << reader.errors.toStdString();
    EXPECT_EQ(reader.lines, QStringList{"found:秘密-42"});

    // Another data folder is another client installation: it never sees this secret.
    QTemporaryDir other;
    EXPECT_EQ(ProbeProcess::Run({"--data-dir", other.path()}, {"cred-read", "Password"}).lines,
              QStringList{"absent"});
    // A fresh process confirms that the reader's delete reached the keyring.
    EXPECT_EQ(ProbeProcess::Run(options, {"cred-read", "Password"}).lines, QStringList{"absent"});
}

TEST_F(CredentialStoreTest, WithoutKeyringSecretsLastForTheProcessWithOneWarning)
{
    QTemporaryDir dir;
    const QStringList options{"--data-dir", dir.path()};
    const QString secret = QStringLiteral("hunter2-不可见");
    const ProbeProcess::Result first = ProbeProcess::Run(options,
                                                         {"cred-write",
                                                          "Password",
                                                          secret,
                                                          "cred-read",
                                                          "Password",
                                                          "cred-read",
                                                          "Other",
                                                          "cred-write",
                                                          "Token",
                                                          "t",
                                                          "cred-delete",
                                                          "Token",
                                                          "cred-read",
                                                          "Token",
                                                          "cred-backend"},
                                                         WithoutKeyring());
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    // Four commands print: Password is found, Other was never written, Token was deleted again,
    // and the backend is memory.
    EXPECT_EQ(first.lines, QStringList({"found:" + secret, "absent", "absent", "memory"}));
    // The tag may appear once although several reads, writes and a delete all ran without a
    // keyring.
    EXPECT_EQ(first.errors.count("[CredentialStore]"), 1) << first.errors.toStdString();
    EXPECT_FALSE(first.errors.contains(secret));

    // Nothing was written anywhere: the next process has no secret.
    const ProbeProcess::Result second
        = ProbeProcess::Run(options, {"cred-read", "Password"}, WithoutKeyring());
    EXPECT_EQ(second.lines, QStringList{"absent"});
    // This run has the keyring back, so it would find a secret that the first run had somehow
    // stored there.
    EXPECT_EQ(ProbeProcess::Run(options, {"cred-read", "Password"}).lines, QStringList{"absent"});
}
