#include "platform/web/WebEngineBrowser.h"
#include "support/WebTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// The test main of the suites that load pages: Qt WebEngine's switches go in before the
// application exists, then the browser is installed for every WebView.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Platform::WebEngineBrowser::PrepareProcess(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir dataDir;
    qputenv("MUDCLIENT_DATA_DIR", dataDir.path().toUtf8());
    Platform::WebEngineBrowser::Install();
    return RUN_ALL_TESTS();
}

namespace TestSupport {

bool WebEngineReady(QString *why)
{
    // Started once per process; every test after the first gets the answer at once.
    static const std::pair<bool, QString> answer = [] {
        QString reason;
        const bool ok = Platform::WebEngineBrowser::Probe(&reason);
        return std::make_pair(ok, reason);
    }();
    if (why) {
        *why = answer.second;
    }
    return answer.first;
}

} // namespace TestSupport
