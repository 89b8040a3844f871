/*
 * Resolves a setting: the environment variable QUILLON_<KEY> first, then the key in build.ini
 * under the generic config location, then the caller's default; the build identity and the core
 * library's directory are read here too.
 */
#include "util/config.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <dlfcn.h>

#include "util/build_info.h"

namespace quillon::config {

QString value(const QString &key, const QString &defaultValue)
{
    const QByteArray env = qgetenv(("QUILLON_" + key.toUpper()).toUtf8().constData());
    // A null array means unset: a variable set to an empty string still overrides the file.
    if (!env.isNull())
        return QString::fromUtf8(env);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings file(dir + QStringLiteral("/quillon/build.ini"), QSettings::IniFormat);
    return file.value(key, defaultValue).toString();
}

QString appVersion() { return QString::fromLatin1(buildinfo::version); }
QString buildNumber() { return QString::fromLatin1(buildinfo::buildNumber); }
// Through value(), so QUILLON_BUILD_REVISION or build.ini can replace the compiled-in revision.
QString buildRevision() { return value(QStringLiteral("build_revision"), QString::fromLatin1(buildinfo::revision)); }

QString libraryDirectory()
{
    // This function's own address lies inside the core library's mapping.
    Dl_info info{};
    // dladdr answers 0 when the address lies in no loaded object.
    if (dladdr(reinterpret_cast<const void *>(&libraryDirectory), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace quillon::config
