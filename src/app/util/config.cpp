#include "util/config.h"

#include <QSettings>
#include <QStandardPaths>

namespace quillon::config {

QString value(const QString &key, const QString &defaultValue)
{
    const QByteArray env = qgetenv(("QUILLON_" + key.toUpper()).toUtf8().constData());
    if (!env.isNull())
        return QString::fromUtf8(env);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings file(dir + QStringLiteral("/quillon/build.ini"), QSettings::IniFormat);
    return file.value(key, defaultValue).toString();
}

QString appVersion() { return QStringLiteral(QUILLON_VERSION); }
QString buildNumber() { return QStringLiteral(QUILLON_BUILD_NUMBER); }
QString buildRevision() { return value(QStringLiteral("build_revision"), QStringLiteral(QUILLON_BUILD_REVISION)); }

} // namespace quillon::config
