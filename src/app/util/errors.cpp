/*
 * Turns any exception into the text a user sees: application errors give their own text(), so a
 * StateError carries its prefix, and other standard exceptions give what(). An exception a worker
 * threw, carried across QtConcurrent, is unwrapped to the worker's own text.
 */
#include "util/errors.h"

#include <QException>

#include <exception>

namespace quillon {

QString errorText(const std::exception &e)
{
    if (auto *err = dynamic_cast<const Error *>(&e))
        return err->text();
    return QString::fromUtf8(e.what());
}

QString currentExceptionText()
{
    try {
        // Rethrowing the exception being handled lets the catch clauses below sort it by type,
        // which is why this must run inside a catch block.
        throw;
    } catch (const QUnhandledException &e) {
        // A worker's exception carried across QtConcurrent: the text of what the worker threw.
        if (e.exception()) {
            try {
                std::rethrow_exception(e.exception());
            } catch (...) {
                // Now inside this inner catch, so the recursive call rethrows and sorts the
                // worker's exception.
                return currentExceptionText();
            }
        }
        return QStringLiteral("unknown error");
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace quillon
