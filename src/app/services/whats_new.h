#pragma once
// What changed in a version, from a changelog document ("versions": [{ "version", "date",
// "<language code>": [lines], "en": [lines] }]). The packaged copy serves the dialog after an
// update; the download site's copy serves the update screen before installing. None of these
// throws: every error is "none".
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillon {

struct WhatsNew {
    QString version;
    QString date; // "" when none
    QStringList items; // never empty
};

std::optional<WhatsNew> parseWhatsNew(const QByteArray &text, const QString &version, const QString &language);
// The packaged changelog (a resource of the application; tests name a file instead).
std::optional<WhatsNew> loadWhatsNew(const QString &version, const QString &language,
                                     const QString &path = QStringLiteral(":/assets/site/changelog.json"));
// "/downloads/changelog.json" on the download site, 15 s limit, body read as UTF-8.
QCoro::Task<std::optional<WhatsNew>> fetchWhatsNew(QString version, QString language);
bool shouldShowWhatsNew(const QString &current, const QString &lastSeen);

} // namespace quillon
