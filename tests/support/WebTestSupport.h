#pragma once

#include <QString>

namespace TestSupport {

// Whether Qt WebEngine loads a page in this process (tried once); `why` says what failed.
[[nodiscard]] bool WebEngineReady(QString *why = nullptr);

} // namespace TestSupport

// Skips the test, saying why, when no page can load here at all.
#define REQUIRE_WEBENGINE()                                                                        \
    do {                                                                                           \
        QString whyNot;                                                                            \
        if (!TestSupport::WebEngineReady(&whyNot)) {                                               \
            GTEST_SKIP() << "Qt WebEngine cannot start here: " << whyNot.toStdString();            \
        }                                                                                          \
    } while (false)
