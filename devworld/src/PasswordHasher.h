#pragma once

#include <QString>

namespace MudWorld {

// Salted slow hashes (PBKDF2 with SHA-256) of secrets: account passwords and identity-card
// numbers. The stored form carries its own iteration count and salt:
// "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
class PasswordHasher final
{
public:
    explicit PasswordHasher(int iterations) : _iterations(iterations) {}

    [[nodiscard]] QString Hash(const QString &secret) const;
    // Constant-time comparison against a stored form; false for a malformed one.
    [[nodiscard]] static bool Verify(const QString &secret, const QString &stored);

private:
    int _iterations;
};

} // namespace MudWorld
