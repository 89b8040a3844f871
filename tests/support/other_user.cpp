/*
 * Copies quillonctl and its libraries once per process into a fresh temporary directory that other
 * users can enter, and answers the copy's path with an environment that points the loader there. A
 * lambda fills a function-local static on the first call, so later calls return the same object
 * without copying again. copyOrThrow turns a failed copy or permission change into
 * std::runtime_error.
 */
#include "support/other_user.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace quillon::test {

namespace {
// Owner may read, write and enter; group and others may only read and enter, which is enough to
// load the libraries and run the tool.
constexpr QFile::Permissions kEveryoneEnters = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther;

void copyOrThrow(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite an existing file, which is why the target directory has to
    // be fresh.
    if (!QFile::copy(from, to) || !QFile::setPermissions(to, kEveryoneEnters))
        throw std::runtime_error(("cannot copy " + from + " to " + to).toStdString());
}
} // namespace

const OtherUserCtl &quillonctlForOtherUsers()
{
    static const OtherUserCtl ctl = [] {
        // Static so the directory and its copies last until the process exits, rather than being
        // removed when the lambda returns.
        static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillon-ctl-XXXXXX"));
        QFile::setPermissions(dir.path(), kEveryoneEnters);
        const QString bin = QCoreApplication::applicationDirPath();
        copyOrThrow(bin + QStringLiteral("/quillonctl"), dir.filePath(QStringLiteral("quillonctl")));
        // The core library, and the online library and cloud module that `sync` and `cloud`
        // open from beside it (names and versioned links), from the tool's own lib directory.
        const QDir lib(bin + QStringLiteral("/../lib"));
        const QStringList names{QStringLiteral("libquillon_core.so*"), QStringLiteral("libquillon_net.so*"),
                                QStringLiteral("libquillonctl_cloud.so")};
        // A pattern that matches nothing copies nothing and raises no error; only file entries are
        // listed.
        for (const QString &name : lib.entryList(names, QDir::Files))
            copyOrThrow(lib.filePath(name), dir.filePath(name));
        OtherUserCtl out;
        out.program = dir.filePath(QStringLiteral("quillonctl"));
        out.environment = QProcessEnvironment::systemEnvironment();
        // insert replaces any inherited LD_LIBRARY_PATH, so through this variable the loader
        // searches only the copy directory.
        out.environment.insert(QStringLiteral("LD_LIBRARY_PATH"), dir.path());
        return out;
    }();
    return ctl;
}

} // namespace quillon::test
