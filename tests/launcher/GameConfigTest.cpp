/*
 * Checks how a GameConfig turns its environment number into hosts, URLs and a display name, how it
 * names its platform, and how it loads its record and client token from disk. The environment rows
 * live in one table that a single parameterized test runs through. The loading tests go through
 * GameConfig::LoadFromFile, one on the record in the source tree, the other on files written to a
 * temporary directory. The token test changes an environment variable of the whole process, so its
 * steps depend on their order.
 */
#include "launcher/GameConfig.h"

#include <gtest/gtest.h>

#include <string>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

struct EnvCase
{
    int environment;
    const char *serverIP;
    const char *jeecgUrl;
    const char *name;
};

class EnvironmentSelection : public ::testing::TestWithParam<EnvCase>
{};

// Rows 5 and -1 cover numbers outside 0 to 2: they are expected to get the local addresses of row
// 0 but a name of their own, so a fallback can be told from the real development setting.
const EnvCase kEnvCases[] = {
    {0, "127.0.0.1", "http://127.0.0.1:8080/jeecg-boot", "开发环境"},
    {1, "staging-game.invalid", "http://staging-api.invalid:8080/jeecg-boot", "测试环境"},
    {2, "mud-production.invalid", "http://mud-production.invalid:58080/jeecg-boot", "生产环境"},
    {5, "127.0.0.1", "http://127.0.0.1:8080/jeecg-boot", "未知环境"},
    {-1, "127.0.0.1", "http://127.0.0.1:8080/jeecg-boot", "未知环境"},
};

} // namespace

TEST_P(EnvironmentSelection, SelectsEndpointsByEnvironment)
{
    const EnvCase &c = GetParam();
    GameConfig config;
    config._buildEnvironment = BuildEnvironment(c.environment);
    EXPECT_EQ(config.GetServerIPByEnvironment(), c.serverIP);
    EXPECT_EQ(config.GetJeecgBootUrl(), c.jeecgUrl);
    EXPECT_EQ(config.GetEnvironmentName(), c.name);
    // The two ports are not in the table because they are expected to be the same for all rows.
    EXPECT_EQ(config.GetApiServerPort(), 10080);
    EXPECT_EQ(config.GetServerPort(), 4000);
}

INSTANTIATE_TEST_SUITE_P(Environments,
                         EnvironmentSelection,
                         ::testing::ValuesIn(kEnvCases),
                         [](const auto &info) {
                             // GoogleTest accepts letters, digits and underscores in a test name,
                             // so the minus sign is spelled out: -1 gives "minus1" and 5 gives
                             // "value5".
                             const int e = info.param.environment;
                             return e < 0 ? std::string("minus") + std::to_string(-e)
                                          : "value" + std::to_string(e);
                         });

TEST(GameConfig, PlatformNames)
{
    GameConfig config;
    EXPECT_FALSE(config.IsPlatform(GamePlatform::TapTap));
    const std::pair<int, const char *> cases[] = {
        {0, "标准版本"}, {1, "TapTap版本"}, {2, "哔哩哔哩版本"}, {7, "未知版本"}};
    for (const auto &[value, name] : cases) {
        config.platform = GamePlatform(value);
        // The pairs share one assertion, so the streamed number tells which of them failed.
        EXPECT_EQ(config.GetPlatformName(), name) << value;
    }
}

TEST(GameConfig, ShippedRecordHasEveryFieldAndNoSecret)
{
    QFile file(QStringLiteral(MUD_SOURCE_DIR "/config/game.json"));
    // Stops here if the file can't be opened, since an empty object would otherwise fail once for
    // each key.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    for (const char *key : {"_bundleVersion", "_bundleVersionCode", "_buildEnvironment",
                            "_isDebugMode", "developmentServer", "stagingServer",
                            "productionServer", "platform", "tapClientId", "biliAppId",
                            "biliAppKey", "loginLine"}) {
        EXPECT_TRUE(json.contains(QLatin1String(key))) << key;
    }
    EXPECT_FALSE(json.contains(QStringLiteral("tapClientToken")));

    auto config = GameConfig::LoadFromFile(file.fileName());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->loginFixedField.size(), 11);
    EXPECT_EQ(config->loginCheckPositions.size(), 5u);
    EXPECT_EQ(config->developmentServer.jeecgBootPort, 8080);
    EXPECT_EQ(config->productionServer.jeecgBootPort, 58080);
}

TEST(GameConfig, TokenComesFromEnvironmentOrSecretsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("game.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The record holds a token on purpose. The version from the same text must be loaded while the
    // token stays empty, so the empty token can't come from an unparsed file.
    f.write(R"({"tapClientToken": "ignored-in-record", "_bundleVersion": "2.3.4"})");
    f.close();

    // A variable inherited from the shell would take the place of the empty token expected below.
    qunsetenv("MUDCLIENT_TAP_CLIENT_TOKEN");
    auto plain = GameConfig::LoadFromFile(path);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bundleVersion(), "2.3.4");
    EXPECT_TRUE(plain->TapClientToken().isEmpty());

    // The loader is given just the record's path, so it has to find this file in the record's own
    // directory.
    QFile secrets(dir.filePath("secrets.json"));
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    secrets.write(R"({"tapClientToken": "from-file"})");
    secrets.close();
    EXPECT_EQ(GameConfig::LoadFromFile(path)->TapClientToken(), "from-file");

    // Both sources exist from here on, which makes this the check that the variable wins over the
    // file.
    qputenv("MUDCLIENT_TAP_CLIENT_TOKEN", "from-env");
    EXPECT_EQ(GameConfig::LoadFromFile(path)->TapClientToken(), "from-env");
    qunsetenv("MUDCLIENT_TAP_CLIENT_TOKEN");

    QString error;
    EXPECT_FALSE(GameConfig::LoadFromFile(dir.filePath("missing.json"), &error));
    EXPECT_FALSE(error.isEmpty());
}
