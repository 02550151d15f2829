/*
 * Checks which data folder and configuration file a program start selects from its arguments,
 * environment and defaults. Each case launches the probe in a new process with a prepared
 * environment, because the choice is made once at startup. The probe prints the two chosen paths,
 * which are compared with expectations whose placeholders are filled in for that run.
 */
#include "ProbeProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct SelectionCase
{
    const char *name;
    QStringList options;    // "%T" stands for the case's temporary folder
    bool environmentSet;    // MUDCLIENT_DATA_DIR = %T/env
    QString expectedData;   // "%T/..." or "" for "under XDG_DATA_HOME"
    QString expectedConfig; // "%T/...", "%S/..." for the source tree
};

void PrintTo(const SelectionCase &c, std::ostream *os)
{
    *os << c.name;
}

class DataFolderSelection : public ::testing::TestWithParam<SelectionCase>
{
};

// Works on its own copy of the text, so the shared case data keeps its placeholders. Text without
// a placeholder comes back unchanged.
QString Expand(QString text, const QString &temp)
{
    return text.replace("%T", temp).replace("%S", QStringLiteral(MUD_SOURCE_DIR));
}

} // namespace

TEST_P(DataFolderSelection, ChoosesTheFoldersAtStart)
{
    const SelectionCase &c = GetParam();
    QTemporaryDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", temp.filePath("xdg")); // never the user's own data folder
    if (c.environmentSet) {
        env.insert("MUDCLIENT_DATA_DIR", temp.filePath("env"));
    } else {
        // The variable may be set where the tests run, and it would then decide the cases meant to
        // go without it.
        env.remove("MUDCLIENT_DATA_DIR");
    }
    QStringList options;
    for (const QString &option : c.options) {
        options.append(Expand(option, temp.path()));
    }
    // From the source tree, the default record is found wherever the build folder lies.
    const ProbeProcess::Result result
        = ProbeProcess::Run(options, {"paths"}, env, QStringLiteral(MUD_SOURCE_DIR));
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    ASSERT_EQ(result.lines.size(), 2);
    // Drops the 5 characters of "data:"; the second line below loses the 7 of "config:".
    const QString data = result.lines[0].mid(5);
    if (c.expectedData.isEmpty()) {
        // Only the prefix is checked, as the folder names below XDG_DATA_HOME are left to the
        // program.
        EXPECT_TRUE(data.startsWith(temp.filePath("xdg") + "/")) << data.toStdString();
    } else {
        EXPECT_EQ(data, Expand(c.expectedData, temp.path()));
    }
    EXPECT_TRUE(QFileInfo(data).isDir()) << "the data folder is created";
    EXPECT_EQ(result.lines[1].mid(7), QDir::cleanPath(Expand(c.expectedConfig, temp.path())));
}

// ArgumentBeatsEnvironment sets both sources to different folders, so the result shows which one
// wins. ConfigArgument expects "%T/other/../my.json" to come back as "%T/my.json", although no
// folder named other is created, and the data folder still follows the environment.
INSTANTIATE_TEST_SUITE_P(
    Options,
    DataFolderSelection,
    ::testing::Values(
        SelectionCase{"ArgumentBeatsEnvironment",
                      {"--data-dir", "%T/arg"},
                      true,
                      "%T/arg",
                      "%S/config/game.json"},
        SelectionCase{"ArgumentWithEquals",
                      {"--data-dir=%T/eq"},
                      false,
                      "%T/eq",
                      "%S/config/game.json"},
        SelectionCase{"Environment", {}, true, "%T/env", "%S/config/game.json"},
        SelectionCase{"ApplicationDataLocation", {}, false, "", "%S/config/game.json"},
        SelectionCase{"ConfigArgument",
                      {"--config", "%T/other/../my.json"},
                      true,
                      "%T/env",
                      "%T/my.json"}),
    [](const auto &info) { return std::string(info.param.name); });
