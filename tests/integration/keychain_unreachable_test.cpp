// With no Secret Service to talk to, the launch still completes, the clouds stay
// disconnected, and the reason is printed once; credentials are not kept in the clear.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include "state/app_state.h"
#include "state/preferences.h"
#include "support/temp_home.h"

using namespace quillon;

namespace {
// Before anything connects to D-Bus: point the session bus at a socket that does not exist.
const bool kNoBus = [] {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillon-no-bus", 1);
    return true;
}();
} // namespace

TEST(KeychainUnreachable, LaunchCompletesDisconnectedAndSaysWhyOnce)
{
    ASSERT_TRUE(kNoBus);
    QTemporaryDir dir;
    const QString prefsPath = dir.path() + QStringLiteral("/prefs.ini");
    qputenv("QUILLON_PREFS_FILE", prefsPath.toUtf8());
    {
        Preferences p(prefsPath);
        p.setString(QStringLiteral("yandex_disk_token"), QStringLiteral("legacy"));
        p.setString(QStringLiteral("gdrive_access"), QStringLiteral("legacy-g"));
    }
    AppDb db(dir.path() + QStringLiteral("/lib"));
    AppState state(db);
    testing::internal::CaptureStdout();
    test::run(state.bootstrap());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(state.bootError().has_value());
    EXPECT_FALSE(state.yandexConnected());
    EXPECT_FALSE(state.googleConnected());
    const std::string needle = "[keychain] ";
    const auto first = out.find(needle);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(needle, first + 1), std::string::npos) << "printed once: " << out;
    EXPECT_EQ(out.find("legacy"), std::string::npos) << "never print a credential";
    // The legacy value waits for a reachable store; a new credential is refused, not kept plain.
    EXPECT_TRUE(Preferences(prefsPath).contains(QStringLiteral("yandex_disk_token")));
    EXPECT_THROW(test::run(state.credentials()->write(QStringLiteral("gdrive_access"), QStringLiteral("x"))), Error);
}
