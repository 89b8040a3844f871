/*
 * Runs quillonctl's `sync` and `cloud` commands from a separately loaded module. The exported
 * entry point builds a CloudRunner over the parsed request, and run() dispatches on the command
 * name. Both commands reach the cloud accounts through cloudAccounts(), which opens the
 * preferences, the credential store and the accounts on first call and keeps them in the runner's
 * fields for the rest of the call. Coroutine tasks from the sync and account layers are driven to
 * the end with QCoro::waitFor. runCapturing catches their exceptions, and the caller rethrows them
 * afterwards, so every failure reaches quillonctl as an ordinary exception.
 */
#include "cli/cloud_commands.h"

#include <QProcess>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <vector>

#include "data/library_services.h"
#include "state/cloud_accounts.h"
#include "state/preferences.h"
#include "sync/local_folder_storage.h"
#include "sync/sync_manager.h"
#include "sync/yandex_disk_auth.h"
#include "util/config.h"

namespace quillon::ctl {

namespace {

// Keeps references into the CloudRequest, so it must not outlive the request it was built from.
// The account objects it opens are owned here and freed with it.
class CloudRunner {
public:
    // args_ aliases r.args, which holds the command's arguments after the command name itself.
    explicit CloudRunner(const CloudRequest &r) : r_(r), args_(r.args) {}

    void run()
    {
        // Only the names "sync" and "cloud" are handled here; any other name becomes a UsageError,
        // which quillonctl prints together with the usage text.
        if (r_.command == QLatin1String("sync"))
            cmdSync();
        else if (r_.command == QLatin1String("cloud"))
            cmdCloud();
        else
            throw UsageError(QStringLiteral("unknown command ") + r_.command);
    }

private:
    QTextStream &out() { return *r_.out; }

    // One sync pass: against the folder given with --folder, or against the connected clouds
    // (all of them, or the one named by --cloud). Conflicts go to the newer version, the local
    // one on equal times. Each finished transfer is printed as it happens.
    void cmdSync()
    {
        // sync takes no positional arguments; everything it needs comes from --folder, --cloud and
        // --allow-mass-delete.
        needArgs(r_.command, args_, 0);
        // folder owns the folder storage for this pass only. clouds holds non-owning pointers,
        // either to folder or to the account objects kept in accounts_.
        std::unique_ptr<LocalFolderStorage> folder;
        std::vector<CloudStorage *> clouds;
        if (r_.folder) {
            // A --folder given with an empty value is treated as missing rather than as the
            // current directory.
            if (r_.folder->isEmpty())
                throw UsageError(QStringLiteral("sync needs --folder DIR"));
            if (r_.cloud)
                throw UsageError(QStringLiteral("sync takes --folder or --cloud, not both"));
            folder = std::make_unique<LocalFolderStorage>(*r_.folder);
            // When the folder storage does not report itself connected, the error carries the
            // directory it resolved.
            if (!folder->isConnected())
                throw CloudFolderMissing(folder->directory());
            // The folder becomes the only remote of the pass. On this path the credential store is
            // never opened, so accounts_ stays null.
            clouds.push_back(folder.get());
        } else {
            CloudAccounts &accounts = cloudAccounts();
            if (r_.cloud) {
                // cloudNamed accepts "google", "yandex" or a full cloud id, and throws a
                // UsageError for anything else.
                CloudStorage *cloud = cloudNamed(*r_.cloud);
                // The message names the connect command with the short name that cloudNamed
                // accepts.
                if (!cloud->isConnected())
                    throw Error(cloud->id() + QStringLiteral(" is not connected (quillonctl cloud connect ") +
                                shortName(cloud->id()) + QLatin1Char(')'));
                clouds.push_back(cloud);
            } else {
                // Disconnected clouds are skipped silently; only those reporting isConnected()
                // take part.
                for (CloudStorage *cloud : accounts.clouds())
                    if (cloud->isConnected())
                        clouds.push_back(cloud);
                // With nothing connected, an unreadable store is reported first, because in that
                // case "not connected" may only mean that the credentials could not be read.
                if (clouds.empty())
                    requireCredentialStore();
                if (clouds.empty())
                    throw Error(QStringLiteral("no cloud is connected: quillonctl cloud connect google|yandex, "
                                               "or sync --folder DIR"));
            }
        }
        // r_.library() opens the library on its first call. Reaching it only after the remotes are
        // checked means that argument errors fail before the library is touched.
        LibraryServices &l = r_.library();
        // Incremented by the conflict resolver below and printed in the summary.
        int conflicts = 0;
        // The name printed for the winning side of a conflict when it is not the local one.
        const char *remoteName = folder ? "folder" : "cloud";
        SyncManager sync(
            l.db, l.storage,
            [this, &conflicts, remoteName](QString path, int64_t localMs, int64_t remoteMs, std::optional<QString>,
                               std::optional<QString>) -> QCoro::Task<ConflictDecision> {
                // The newer time wins, and the local version wins a tie. For example, localMs 1000
                // and remoteMs 2000 give useRemote, printed as "cloud wins" (or "folder wins");
                // 2000 and 2000 give useLocal. The two optional text arguments are ignored.
                const ConflictChoice choice = localMs < remoteMs ? ConflictChoice::useRemote : ConflictChoice::useLocal;
                ++conflicts;
                out() << "conflict\t" << path << '\t' << (choice == ConflictChoice::useLocal ? "local" : remoteName)
                     << " wins, the other version is kept as a conflict copy\n";
                // Flushed line by line, so conflicts show up while the pass is still running.
                out().flush();
                co_return ConflictDecision{choice, false};
            },
            clouds);
        const bool allow = r_.allowMassDelete;
        // The confirmer gives the same answer for every deletion plan: true only with
        // --allow-mass-delete. Otherwise the deletion is refused, which surfaces as
        // MassDeleteRefused below.
        sync.setDeletionConfirmer([allow](DeletionPlan) -> QCoro::Task<bool> { co_return allow; });
        int transfers = 0, failed = 0;
        // The cloud id column is added only when more than one remote takes part, so single-remote
        // output keeps two or three columns.
        const bool several = clouds.size() > 1;
        // Status updates of a running transfer are ignored; each finished activity prints one
        // tab-separated line. The connection ends when sync is destroyed at the end of this
        // function, before the captured counters go out of scope.
        QObject::connect(&sync, &SyncManager::activity, [&](const SyncActivityPtr &r) {
            if (r->status == SyncStatus::running)
                return;
            (r->status == SyncStatus::done ? transfers : failed)++;
            out() << (r->op == SyncOp::upload ? "upload" : "download") << '\t' << r->path
                 << (several ? QStringLiteral("\t") + r->cloudId : QString())
                 << (r->status == SyncStatus::failed ? "\tFAILED" : "") << '\n';
            out().flush();
        });
        std::exception_ptr error;
        // The error is captured rather than thrown, so the account flush below still runs before
        // it is rethrown.
        QCoro::waitFor(runCapturing(sync.syncNow(), error));
        // accounts_ is null on the --folder path, where no credentials were loaded.
        if (accounts_)
            await(accounts_->flush()); // renewed Google tokens reach the store before the exit
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const MassDeleteRefused &e) {
                throw Error(e.text() + QStringLiteral("\nRun again with --allow-mass-delete to delete them."));
            }
        }
        // Reached only when the pass did not throw.
        out() << transfers << " transferred, " << conflicts << " conflicts\n";
    }

    // The cloud accounts over the secure credential store, loaded once.
    CloudAccounts &cloudAccounts()
    {
        // The store is given prefs_.get(), and the accounts load from credentials_.get(). Because
        // raw pointers are passed, both objects stay alive beside accounts_ as members. They are
        // declared in this order, so they are destroyed in reverse.
        if (!accounts_) {
            prefs_ = Preferences::openDefault();
            credentials_ = std::make_unique<CredentialStore>(
                prefs_.get(), config::value(QStringLiteral("keychain_service"), QStringLiteral("Quillon")));
            accounts_ = std::make_unique<CloudAccounts>();
            await(accounts_->load(credentials_.get()));
        }
        return *accounts_;
    }

    // Answers about the accounts are only true when the store could be read.
    void requireCredentialStore()
    {
        cloudAccounts();
        // An empty unavailableReason() means the store was read; any other text aborts the command
        // with that reason.
        if (!credentials_->unavailableReason().isEmpty())
            throw Error(QStringLiteral("Secure credential store unavailable: ") + credentials_->unavailableReason());
    }

    static QString shortName(const QString &id)
    {
        // Maps an id back to the name cloudNamed accepts. Every id other than
        // GoogleDriveStorage::kId gives "yandex".
        return id == QLatin1String(GoogleDriveStorage::kId) ? QStringLiteral("google") : QStringLiteral("yandex");
    }

    CloudStorage *cloudNamed(const QString &name)
    {
        CloudAccounts &accounts = cloudAccounts();
        // Both the short name and the full id select the same account object, so callers may
        // compare the returned pointer with the account references.
        if (name == QLatin1String("google") || name == QLatin1String(GoogleDriveStorage::kId))
            return &accounts.googleDrive();
        if (name == QLatin1String("yandex") || name == QLatin1String(YandexDiskStorage::kId))
            return &accounts.yandexDisk();
        throw UsageError(QStringLiteral("unknown cloud ") + name + QStringLiteral(" (google or yandex)"));
    }

    void printCloudStatus(CloudStorage *cloud)
    {
        // Prints one tab-separated line: the id, then the connection state, then the configured
        // root folder name for a connected cloud only.
        out() << cloud->id() << '\t' << (cloud->isConnected() ? "connected" : "not connected");
        if (cloud->isConnected())
            out() << '\t' << config::value(QStringLiteral("cloud_root_folder"), QStringLiteral("Quillon"));
        out() << '\n';
    }

    // cloud status | cloud connect google [--no-browser] | cloud connect yandex --token TOKEN|URL|-
    // | cloud disconnect google|yandex
    void cmdCloud()
    {
        // With no subcommand, value(0) gives an empty string, which matches nothing and ends in
        // the usage error at the bottom.
        const QString sub = args_.value(0);
        // The store is checked before any subcommand runs, so status never reports "not connected"
        // for a store that could not be read.
        requireCredentialStore();
        if (sub == QLatin1String("status")) {
            // status takes no cloud name, so exactly one argument is allowed: the subcommand
            // itself.
            needArgs(r_.command, args_, 1);
            for (CloudStorage *cloud : cloudAccounts().clouds())
                printCloudStatus(cloud);
            return;
        }
        if (sub == QLatin1String("connect")) {
            // connect takes exactly two arguments: the subcommand and the cloud name.
            needArgs(r_.command, args_, 2);
            CloudAccounts &accounts = cloudAccounts();
            CloudStorage *cloud = cloudNamed(args_[1]);
            if (cloud == &accounts.googleDrive()) {
                // The address is printed when asked, and also when no browser could be started,
                // so a sign-in over SSH still works.
                const bool print = r_.noBrowser;
                // With --no-browser the short-circuit skips startDetached entirely. Otherwise the
                // address is printed only when xdg-open could not be started.
                accounts.googleDrive().setAuthOptions({[this, print](const QUrl &url) {
                    if (print || !QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)})) {
                        out() << "Open this address in a browser to sign in:\n" << url.toString(QUrl::FullyEncoded) << '\n';
                        out().flush();
                    }
                    return true;
                }});
                std::exception_ptr error;
                // The sign-in result is captured, so the account state is flushed to the store
                // even when sign-in fails; the error is rethrown after that.
                QCoro::waitFor(runCapturing(accounts.connectGoogleDrive(), error));
                await(accounts.flush());
                if (error)
                    std::rethrow_exception(error);
            } else {
                if (!r_.token)
                    throw UsageError(QStringLiteral("cloud connect yandex needs --token TOKEN (or the address Yandex "
                                                    "redirected to, or - to read it from standard input)"));
                // With "-", the token is read from standard input and trimmed, so a trailing
                // newline from a pipe does not become part of it. A token given on the command
                // line is used as typed.
                QString token = *r_.token == QLatin1String("-") ? r_.readStdin().trimmed() : *r_.token;
                // Text containing '#' is taken as the redirect address rather than a bare token.
                // The configured OAuth settings extract the token from it, and nullopt from them
                // aborts the command.
                if (token.contains(QLatin1Char('#'))) {
                    const auto fromUrl = YandexOAuthSettings::fromConfig().tokenFrom(QUrl(token));
                    if (!fromUrl)
                        throw Error(QStringLiteral("no access token in that address, or it is not the sign-in redirect "
                                                   "address (setting yandex_redirect_url)"));
                    token = *fromUrl;
                }
                await(accounts.connectYandexDisk(token));
            }
            // Printing the status line again confirms the new state after connecting.
            printCloudStatus(cloud);
            return;
        }
        if (sub == QLatin1String("disconnect")) {
            needArgs(r_.command, args_, 2);
            CloudAccounts &accounts = cloudAccounts();
            CloudStorage *cloud = cloudNamed(args_[1]);
            // cloudNamed returned one of the two account objects, so any cloud other than Google
            // Drive is Yandex Disk.
            if (cloud == &accounts.googleDrive())
                await(accounts.disconnectGoogleDrive());
            else
                await(accounts.disconnectYandexDisk());
            printCloudStatus(cloud);
            return;
        }
        throw UsageError(QStringLiteral("cloud takes status, connect or disconnect"));
    }

    // Blocks until the task has finished, then rethrows its exception in the caller's frame. A
    // failure therefore looks like one from a plain function call.
    static void await(QCoro::Task<void> &&task)
    {
        std::exception_ptr error;
        QCoro::waitFor(runCapturing(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    }

    // Wraps a task so that it never ends in an exception: any exception is stored in error for the
    // caller to inspect after waitFor returns. error is taken by reference, so it must outlive the
    // task.
    static QCoro::Task<void> runCapturing(QCoro::Task<void> task, std::exception_ptr &error)
    {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }

    // Both references point into the caller's request, which must stay alive while the runner is
    // used.
    const CloudRequest &r_;
    const QStringList &args_;
    // prefs_, credentials_ and accounts_ stay null until the first cloudAccounts() call.
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<CredentialStore> credentials_;
    std::unique_ptr<CloudAccounts> accounts_;
};

} // namespace

} // namespace quillon::ctl

// Declared extern "C" so the symbol keeps the unmangled name kRunCloudCommandSymbol that
// quillonctl looks up. Each call builds a runner for that one command and discards it afterwards.
extern "C" Q_DECL_EXPORT void quillonctl_run_cloud_command(const quillon::ctl::CloudRequest &request)
{
    quillon::ctl::CloudRunner(request).run();
}
