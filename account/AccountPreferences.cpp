/*
 * Keeps the result of a log-in for later: four plain values in the preference store and the
 * password in the credential store. Save starts the password write and returns its job, which
 * TellIfNotRemembered can examine once it is done. StoredPassword runs the migration before it
 * reads, so a password found in the preference file is moved first. Both stores use the same key
 * name for the password.
 */
#include "account/AccountPreferences.h"

#include "account/AccountApi.h"
#include "platform/engine/Log.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/PreferenceStore.h"

namespace {

QString Key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

std::shared_ptr<Platform::CredentialJob> AccountPreferences::Save(int userId,
                              const QString &username,
                              const QString &loginName,
                              const QString &password,
                              bool isVerified)
{
    using Platform::PreferenceStore;
    PreferenceStore::SetInt(Key(USER_ID), userId);
    PreferenceStore::SetString(Key(USERNAME), username);
    PreferenceStore::SetString(Key(LOGIN_NAME), loginName);
    PreferenceStore::SetInt(Key(IS_VERIFIED), isVerified ? 1 : 0);
    auto write = Platform::CredentialStore::WriteAsync(Key(PASSWORD), password);
    // A plain copy left by an older build must not outlive a new log-in.
    PreferenceStore::DeleteKey(Key(PASSWORD));
    PreferenceStore::Save();
    return write;
}

bool AccountPreferences::TellIfNotRemembered(const Platform::CredentialJob &write)
{
    // Shared by all jobs of this process. An unfinished write returns false without setting it, so
    // the caller can ask again later.
    static bool told = false;
    if (!write.IsDone() || write.Persisted() || told) {
        return false;
    }
    told = true;
    Platform::Log::Warning(QStringLiteral("The password could not be kept in the keyring."));
    AccountApi::ShowToast(QString::fromUtf8(NOT_REMEMBERED_TOAST));
    return true;
}

QString AccountPreferences::StoredPassword()
{
    MigratePlainPassword();
    return Platform::CredentialStore::Read(Key(PASSWORD)).value_or(QString());
}

void AccountPreferences::MigratePlainPassword()
{
    using Platform::PreferenceStore;
    if (!PreferenceStore::HasKey(Key(PASSWORD))) {
        return;
    }
    const QString plain = PreferenceStore::GetString(Key(PASSWORD));
    // The plain copy is deleted only after this write succeeds. With the key gone, later calls
    // return at the first test.
    if (!Platform::CredentialStore::Write(Key(PASSWORD), plain)) {
        // Keep the plain copy rather than lose the player's password; the next start retries.
        Platform::Log::Warning(
            QStringLiteral("The stored password could not be moved to the keyring."));
        return;
    }
    PreferenceStore::DeleteKey(Key(PASSWORD));
    PreferenceStore::Save();
}
