/*
 * Turns a stored exception into text by rethrowing it and catching it by type.
 */
#include "platform/engine/ExceptionText.h"

namespace Platform {

QString ExceptionText(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour.
    if (!error) {
        return QStringLiteral("no exception");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        // For example, a thrown int lands here.
        return QStringLiteral("unknown exception");
    }
}

} // namespace Platform
