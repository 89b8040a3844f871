#pragma once
// quillonctl's `sync` and `cloud`: the commands that need the network and the credential
// store. They live in a module of their own (libquillonctl_cloud.so, beside the core library)
// that quillonctl opens only for them, so every other command starts without QtNetwork,
// QtKeychain and the libraries those bring (D-Bus, Kerberos, systemd, libgcrypt...).
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

#include "util/errors.h"

namespace quillon {

class LibraryServices;

namespace ctl {

// A mistake in the command line: printed with the usage text.
class UsageError : public Error {
public:
    using Error::Error;
};

// Throws UsageError unless `args` holds between n and max arguments (max < 0: exactly n).
inline void needArgs(const QString &command, const QStringList &args, int n, int max = -1)
{
    if (args.size() < n || args.size() > (max < 0 ? n : max))
        throw UsageError(QStringLiteral("wrong number of arguments for ") + command);
}

// One parsed `sync` or `cloud` command line and what it may use of the tool.
struct CloudRequest {
    QString command; // "sync" or "cloud"
    QStringList args;
    std::optional<QString> folder;
    std::optional<QString> cloud;
    std::optional<QString> token;
    bool allowMassDelete = false;
    bool noBrowser = false;
    std::function<LibraryServices &()> library; // opened on first use
    std::function<QString()> readStdin;
    QTextStream *out = nullptr;
};

// The module's one entry point, looked up by this name. Runs the command; failures are
// thrown (UsageError for a wrong command line), as by every other command.
using RunCloudCommand = void (*)(const CloudRequest &);
inline constexpr char kRunCloudCommandSymbol[] = "quillonctl_run_cloud_command";
inline constexpr char kCloudModuleFile[] = "libquillonctl_cloud.so";

} // namespace ctl
} // namespace quillon
