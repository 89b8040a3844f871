#include "util/errors.h"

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
        throw;
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace quillon
