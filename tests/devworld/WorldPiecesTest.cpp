/*
 * Tests the world's building blocks directly, without starting a world: identity numbers, password
 * hashes, byte comparison, the log-in throttle, configuration, options and the account store. Most
 * tests run a table of good and bad inputs through one function. The throttle takes the time as an
 * argument, so its tests move a number forward instead of waiting. Configuration and account tests
 * write to temporary folders that vanish with the test.
 */
#include "AccountStore.h"
#include "ConstantTime.h"
#include "IdentityNumber.h"
#include "LoginThrottle.h"
#include "PasswordHasher.h"
#include "WorldConfig.h"
#include "WorldOptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace MudWorld;

TEST(IdentityNumber, AcceptsOnlyAValidCheckCharacter)
{
    struct Case
    {
        const char *number;
        bool valid;
    };
    // Several rows differ from a valid number in one respect: the last character, the length, or a
    // letter in front. The check letter X is accepted in both cases.
    const Case cases[] = {
        {"11010519491231002X", true},
        {"11010519491231002x", true},
        {"320106198506152015", true},
        {"510108200011114568", true},
        {"110105194912310021", false},
        {"320106198506152016", false},
        {"11010519491231002", false},
        {"11010519491231002XX", false},
        {"A1010519491231002X", false},
        {"", false},
        {"１１０１０５１９４９１２３１００２X", false}, // full-width digits
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IdentityNumber::IsValid(QString::fromUtf8(c.number)), c.valid) << c.number;
    }
}

TEST(PasswordHasher, VerifiesOnlyTheRightSecretAgainstAWellFormedHash)
{
    // The count of 50 keeps hashing quick; it appears in the stored text as "$50$", which the
    // tampering below relies on.
    const PasswordHasher hasher(50);
    const QString stored = hasher.Hash(QStringLiteral("sword123"));
    EXPECT_NE(hasher.Hash(QStringLiteral("sword123")), stored) << "every hash has its own salt";
    EXPECT_FALSE(stored.contains(QStringLiteral("sword123")));
    EXPECT_TRUE(PasswordHasher::Verify(QStringLiteral("sword123"), stored));
    EXPECT_FALSE(PasswordHasher::Verify(QStringLiteral("sword124"), stored));
    QString tampered = stored;
    // Changes only the iteration count and leaves salt and hash alone. If the stored layout
    // changed and nothing was replaced, the hash would still verify and this check would fail.
    tampered.replace(QStringLiteral("$50$"), QStringLiteral("$51$"));
    EXPECT_FALSE(PasswordHasher::Verify(QStringLiteral("sword123"), tampered));
    // Text that is not a usable hash must give false: empty, without fields, a count that is no
    // number, another scheme, and a count far too large.
    for (const char *broken : {"",
                               "plain",
                               "pbkdf2-sha256$x$a$b",
                               "md5$50$abc$def",
                               "pbkdf2-sha256$999999999$AAAA$AAAA"}) {
        EXPECT_FALSE(
            PasswordHasher::Verify(QStringLiteral("sword123"), QString::fromLatin1(broken)))
            << broken;
    }
}

TEST(ConstantTime, EqualOnlyForTheSameBytes)
{
    struct Case
    {
        QByteArray a;
        QByteArray b;
        bool equal;
    };
    // The last row gives its length explicitly to keep the byte after the zero. A comparison that
    // stopped at the zero would see "a" on both sides and call them equal.
    const Case cases[] = {
        {"", "", true},
        {"0123456789ABCDEF", "0123456789ABCDEF", true},
        {"0123456789ABCDEF", "1123456789ABCDEF", false}, // first byte
        {"0123456789ABCDEF", "0123456789ABCDEE", false}, // last byte
        {"0123456789ABCDEF", "0123456789ABCDE", false},  // a prefix
        {QByteArray("a\0b", 3), QByteArray("a\0c", 3), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ConstantTime::Equal(c.a, c.b), c.equal)
            << c.a.constData() << " / " << c.b.constData();
        // Swapping the sides matters for the prefix row, where either argument can be the shorter
        // one.
        EXPECT_EQ(ConstantTime::Equal(c.b, c.a), c.equal);
    }
}

// Walks one account through a window that expires, a first lock, ever longer locks and a reset.
// Times are in milliseconds and move only when the test changes `now`.
TEST(LoginThrottle, LocksAfterFiveWrongInTheWindowForLongerEachTime)
{
    constexpr qint64 kMinute = 60 * 1000;
    const QString hero = QStringLiteral("hero01");
    LoginThrottle throttle;
    qint64 now = 1'000'000'000;
    // Records all the failures at the same moment, so they fall into one window.
    const auto fail = [&](int times) {
        for (int i = 0; i < times; ++i) {
            throttle.RecordFailure(hero, now);
        }
    };

    fail(4);
    EXPECT_FALSE(throttle.IsLocked(hero, now)) << "four are allowed";
    now += 11 * kMinute; // the window has passed: these four no longer count
    fail(4);
    EXPECT_FALSE(throttle.IsLocked(hero, now));
    fail(1);
    ASSERT_TRUE(throttle.IsLocked(hero, now)) << "the fifth within ten minutes locks";
    // The first lock lasts one minute from the failure that caused it.
    EXPECT_EQ(throttle.LockedUntil(hero), now + kMinute);
    EXPECT_FALSE(throttle.IsLocked(QStringLiteral("other1"), now)) << "per account";

    // Each further lock lasts twice as long as the one before, up to an hour.
    for (const qint64 expected : {2, 4, 8, 16, 32, 60, 60}) {
        // Jumps to the exact end of the lock, which already counts as unlocked.
        now = throttle.LockedUntil(hero);
        EXPECT_FALSE(throttle.IsLocked(hero, now)) << "the lock has ended";
        fail(5);
        // After the first minute the locks last 2, 4, 8, 16 and 32 minutes; the next would be 64
        // and is held at 60, as is the one after it.
        EXPECT_EQ(throttle.LockedUntil(hero) - now, expected * kMinute);
    }

    // A right password after the lock starts afresh.
    now = throttle.LockedUntil(hero);
    // Clears the lock length as well as the failures: the next lock is back to one minute, though
    // the last one took an hour.
    throttle.RecordSuccess(hero);
    fail(4);
    EXPECT_FALSE(throttle.IsLocked(hero, now));
    fail(1);
    EXPECT_EQ(throttle.LockedUntil(hero) - now, kMinute);
}

TEST(LoginThrottle, RemembersABoundedNumberOfNamesAndKeepsTheLockedOnes)
{
    LoginThrottle throttle;
    const qint64 now = 1'000'000'000;
    // Locks this name before the flood starts, which also makes it the oldest entry.
    for (int i = 0; i < LoginThrottle::MAX_FAILURES; ++i) {
        throttle.RecordFailure(QStringLiteral("target"), now);
    }
    // Goes 100 names over the limit with one later failure each, so dropping entries by age alone
    // would lose the locked name first.
    for (int i = 0; i < LoginThrottle::MAX_TRACKED + 100; ++i) {
        throttle.RecordFailure(QStringLiteral("name%1").arg(i), now + 1 + i);
    }
    EXPECT_LE(throttle.TrackedCount(), LoginThrottle::MAX_TRACKED);
    // One second later is still inside the first one-minute lock, so only a lost entry could make
    // this false.
    EXPECT_TRUE(throttle.IsLocked(QStringLiteral("target"), now + 1000))
        << "a flood of other names does not lift a lock";
}

TEST(WorldConfig, ReadsTheSharedLogInConstantsAndRefusesBrokenOnes)
{
    QString error;
    // Loads the configuration from the source tree, so a broken edit to that file fails here too.
    const auto shipped
        = WorldConfig::Load(QStringLiteral(MUD_SOURCE_DIR "/config/game.json"), &error);
    ASSERT_TRUE(shipped) << error.toStdString();
    EXPECT_EQ(shipped->loginLine.fixedField.size(), 11);
    EXPECT_EQ(shipped->loginLine.checkPositions.size(), 5);

    struct Case
    {
        const char *name;
        const char *loginLine;
    };
    // Each row spoils one thing, such as a length, a type, a repeated position or a value out of
    // range, so that a refusal points to a single rule.
    const Case broken[] = {
        {"ten-digit field",
         R"({"fixedField":"2024110800","checkPositions":[1,3,4,7,9],"checkTotal":27})"},
        {"letters in field",
         R"({"fixedField":"2024110800A","checkPositions":[1,3,4,7,9],"checkTotal":27})"},
        {"four positions",
         R"({"fixedField":"20241108001","checkPositions":[1,3,4,7],"checkTotal":27})"},
        {"repeated position",
         R"({"fixedField":"20241108001","checkPositions":[1,3,3,7,9],"checkTotal":27})"},
        {"position 10",
         R"({"fixedField":"20241108001","checkPositions":[1,3,4,7,10],"checkTotal":27})"},
        {"total 46",
         R"({"fixedField":"20241108001","checkPositions":[1,3,4,7,9],"checkTotal":46})"},
        {"total as text",
         R"({"fixedField":"20241108001","checkPositions":[1,3,4,7,9],"checkTotal":"27"})"},
        {"missing", "null"},
    };
    QTemporaryDir dir;
    for (const Case &c : broken) {
        const QString path = dir.filePath(QStringLiteral("game.json"));
        // The same path is rewritten for each case; truncating keeps the tail of a longer earlier
        // case from staying behind.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The fragment is pasted in as raw JSON, so a case can choose between the number 27 and
        // the text "27", or put null in place of the object.
        file.write(QByteArray("{\"_bundleVersionCode\": 3, \"loginLine\": ") + c.loginLine + "}");
        // Closing writes out the buffered data before Load opens the file by its path.
        file.close();
        EXPECT_FALSE(WorldConfig::Load(path, &error)) << c.name;
    }
}

TEST(WorldOptions, ParsesPortsAndRefusesNonsense)
{
    QString error;
    // The first argument is the program name, as on a real command line, so this stands for a
    // start without options.
    const auto defaults = WorldOptions::Parse({QStringLiteral("mudworld")}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->listen, QHostAddress(QHostAddress::LocalHost)) << "loopback unless told";
    EXPECT_EQ(defaults->gamePort, 4000);
    EXPECT_EQ(defaults->accountPort, 10080);
    EXPECT_EQ(defaults->contentPort, 8080);
    EXPECT_GE(defaults->pbkdf2Iterations, 100000);
    EXPECT_EQ(defaults->dropAfterLines, 0) << "sessions are never cut unless asked";

    // Port 0 is a valid choice here, while 65536 below is one more than a port number can hold.
    const auto chosen = WorldOptions::Parse({QStringLiteral("mudworld"),
                                             QStringLiteral("--game-port=0"),
                                             QStringLiteral("--listen=0.0.0.0"),
                                             QStringLiteral("--data-dir=/tmp/w"),
                                             QStringLiteral("--drop-after-lines=4")},
                                            &error);
    ASSERT_TRUE(chosen) << error.toStdString();
    EXPECT_EQ(chosen->gamePort, 0);
    EXPECT_EQ(chosen->listen, QHostAddress(QHostAddress::AnyIPv4));
    EXPECT_EQ(chosen->dataDir, QStringLiteral("/tmp/w"));
    EXPECT_EQ(chosen->dropAfterLines, 4);

    // Each argument is tried alone, so one refusal cannot cover for another. Zero is refused for
    // iterations, peer connections and the head timeout, although ports and the line count for
    // dropping accept it.
    for (const char *bad : {"--game-port=65536",
                            "--account-port=-1",
                            "--content-port=http",
                            "--listen=localhost:80",
                            "--pbkdf2-iterations=0",
                            "--max-line=10",
                            "--max-peer-connections=0",
                            "--http-head-timeout=0",
                            "--http-body-timeout=x",
                            "--drop-after-lines=-1",
                            "--unknown",
                            "stray"}) {
        EXPECT_FALSE(
            WorldOptions::Parse({QStringLiteral("mudworld"), QString::fromLatin1(bad)}, &error))
            << bad;
    }
}

TEST(AccountStore, KeepsAccountsAcrossReopeningAndAnswersTheGameServer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("world.sqlite"));
    // Declared outside the block so that the id given at creation can be compared after reopening.
    int id = 0;
    {
        AccountStore store(path, 50);
        QString error;
        ASSERT_TRUE(store.Open(&error)) << error.toStdString();
        ASSERT_EQ(store.Create(QStringLiteral("hero01"), QStringLiteral("pass01"), &id),
                  AccountStore::CreateResult::Created);
        int other = 0;
        // The refused second creation must not touch the first account; the password checks after
        // reopening confirm that pass01 still works and pass02 does not.
        EXPECT_EQ(store.Create(QStringLiteral("hero01"), QStringLiteral("pass02"), &other),
                  AccountStore::CreateResult::NameTaken);
        // Quotes in a name are data, never SQL.
        EXPECT_EQ(store.Create(QStringLiteral("x' OR '1'='1"), QStringLiteral("pass03"), &other),
                  AccountStore::CreateResult::Created);
        // Pasted into SQL, this name would match hero01 and comment out the rest of the statement;
        // as plain data it matches no account.
        EXPECT_FALSE(store.CheckPassword(QStringLiteral("hero01' --"), QStringLiteral("pass01")));
        EXPECT_TRUE(store.MarkVerified(id, QStringLiteral("11010519491231002X")));
        // An account is verified once: a second number is refused even though it is valid.
        EXPECT_FALSE(store.MarkVerified(id, QStringLiteral("320106198506152015")));
    }
    // The first store is gone by now, so the answers below have to come from the file.
    AccountStore store(path, 50);
    QString error;
    ASSERT_TRUE(store.Open(&error)) << error.toStdString();
    EXPECT_TRUE(store.Exists(QStringLiteral("hero01")));
    // Names are case-sensitive, so HERO01 is another name and not taken.
    EXPECT_FALSE(store.Exists(QStringLiteral("HERO01")));
    EXPECT_TRUE(store.CheckPassword(QStringLiteral("hero01"), QStringLiteral("pass01")));
    EXPECT_FALSE(store.CheckPassword(QStringLiteral("hero01"), QStringLiteral("pass02")));
    EXPECT_FALSE(store.CheckPassword(QStringLiteral("nobody"), QStringLiteral("pass01")));
    EXPECT_TRUE(store.IsVerified(QStringLiteral("hero01")));
    // An existing account that was never verified and a name that does not exist both give false.
    EXPECT_FALSE(store.IsVerified(QStringLiteral("x' OR '1'='1")));
    EXPECT_FALSE(store.IsVerified(QStringLiteral("nobody")));
    EXPECT_EQ(store.Find(QStringLiteral("hero01"))->id, id);
}

} // namespace
