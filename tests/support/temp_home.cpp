/*
 * Creates one temporary home per process and points HOME and the XDG variables beneath it. The
 * path is kept in a file-level string that home() and libraryRoot() read, so both are meaningful
 * only after installProcessHome has run.
 */
#include "support/temp_home.h"

#include <QDir>

#include <cstdlib>

namespace quillon::test {

namespace {
QString g_home;
}

void TempHome::installProcessHome()
{
    // Static, so a second call reuses the same directory, and it lasts until exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillon-test-XXXXXX"));
    g_home = dir.path();
    const QByteArray h = g_home.toUtf8();
    // The final 1 overwrites any value inherited from the real environment.
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (h + "/.local/state").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (h + "/Documents").constData(), 1);
    // Only Documents is created here; the other XDG directories are left for the code under test
    // to make.
    QDir().mkpath(g_home + QStringLiteral("/Documents"));
}

QString TempHome::home() { return g_home; }

QString TempHome::libraryRoot() { return g_home + QStringLiteral("/Documents/quillon_library"); }

} // namespace quillon::test
