// The in-memory cloud used by other tests keeps the storage contract.
#include <gtest/gtest.h>

#include "fakes/memory_cloud.h"
#include "support/temp_home.h"

using namespace quillon;
using test::MemoryCloudStorage;
using Op = MemoryCloudStorage::Op;

TEST(MemoryCloudTest, EveryOperationButTheLocalOnesNeedsAToken)
{
    for (const char *id : {"google-drive", "yandex-disk"}) {
        MemoryCloudStorage cloud(QString::fromLatin1(id));
        // The file is seeded before disconnecting. hasFile, used after the failures, must still
        // work while disconnected.
        cloud.putFile(QStringLiteral("a.md"), "x");
        cloud.disconnect();
        EXPECT_FALSE(cloud.isConnected());
        EXPECT_EQ(cloud.id(), QString::fromLatin1(id));
        const QString expected = QStringLiteral("Cloud auth required: ") + cloud.displayName();
        // Each operation is wrapped in a lambda so one loop checks them all. One that returns
        // normally counts as a failure.
        std::vector<std::function<void()>> ops = {
            [&] { test::run(cloud.ensureRootFolder()); },
            [&] { test::run(cloud.ensureDir(QStringLiteral("d"))); },
            [&] { test::run(cloud.list(QString())); },
            [&] { test::run(cloud.readFile(QStringLiteral("a.md"))); },
            [&] { test::run(cloud.writeFile(QStringLiteral("b.md"), "y")); },
            [&] { test::run(cloud.deleteFile(QStringLiteral("a.md"))); },
            [&] { test::run(cloud.lastModified(QStringLiteral("a.md"))); },
        };
        for (auto &op : ops) {
            try {
                op();
                ADD_FAILURE() << id << ": no error while disconnected";
            } catch (const CloudAuthRequired &e) {
                EXPECT_EQ(e.text(), expected);
            }
        }
        // None of the refused calls changed anything: the delete left a.md, and the write made no
        // b.md.
        EXPECT_TRUE(cloud.hasFile(QStringLiteral("a.md")));
        EXPECT_FALSE(cloud.hasFile(QStringLiteral("b.md")));
    }
    EXPECT_EQ(MemoryCloudStorage(QStringLiteral("yandex-disk")).displayName(), QStringLiteral("Яндекс.Диск"));
}

TEST(MemoryCloudTest, FilesFoldersAndListings)
{
    MemoryCloudStorage google(QStringLiteral("google-drive"));
    // A fixed clock makes every listed time 42, so whole entries can be compared.
    google.setClock([] { return int64_t(42); });
    EXPECT_TRUE(test::run(google.list(QString())).empty());
    EXPECT_EQ(test::run(google.ensureRootFolder()), QStringLiteral("Quillon"));
    test::run(google.writeFile(QStringLiteral("a/b/n.md"), "body"));
    test::run(google.writeFile(QStringLiteral("a.md"), "top"));
    // Writing a nested file creates its missing folders.
    EXPECT_TRUE(google.hasDir(QStringLiteral("a/b")));
    const auto root = test::run(google.list(QString()));
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0], (RemoteEntry{QStringLiteral("a"), true, 42}));
    EXPECT_EQ(root[1], (RemoteEntry{QStringLiteral("a.md"), false, 42}));
    EXPECT_EQ(test::run(google.list(QStringLiteral("a/b"))),
              (std::vector<RemoteEntry>{{QStringLiteral("a/b/n.md"), false, 42}}));
    EXPECT_EQ(test::run(google.readFile(QStringLiteral("a/b/n.md"))), QByteArray("body"));
    EXPECT_THROW(test::run(google.readFile(QStringLiteral("missing.md"))), Error);
    // The two providers differ on a missing folder. The Drive cloud returns an empty listing, and
    // the Yandex one throws.
    EXPECT_TRUE(test::run(google.list(QStringLiteral("nowhere"))).empty()) << "Drive lists a missing folder as empty";
    MemoryCloudStorage yandex(QStringLiteral("yandex-disk"));
    EXPECT_THROW(test::run(yandex.list(QStringLiteral("nowhere"))), Error) << "Yandex answers 404";

    EXPECT_EQ(test::run(google.lastModified(QStringLiteral("a.md"))), 42);
    EXPECT_EQ(test::run(google.lastModified(QStringLiteral("gone.md"))), std::nullopt);
    test::run(google.deleteFile(QStringLiteral("a")));
    // Deleting the folder removes its files. trashed() records the path once, even though it was
    // deleted twice.
    test::run(google.deleteFile(QStringLiteral("a"))); // twice is fine
    EXPECT_FALSE(google.hasFile(QStringLiteral("a/b/n.md")));
    EXPECT_EQ(google.trashed(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(google.filePaths(), QStringList{QStringLiteral("a.md")});

    MemoryCloudStorage strict;
    strict.setCreatesRootFolder(false);
    // With root creation off, ensureRootFolder fails instead of making the folder.
    EXPECT_THROW(test::run(strict.ensureRootFolder()), CloudFolderMissing);
}

TEST(MemoryCloudTest, InjectedFaultsFailBeforeAnyChange)
{
    MemoryCloudStorage cloud;
    // The first two writes to x.md fail with status 500. Writes to other paths neither fail nor
    // use up the count.
    cloud.failOn(Op::WriteFile, 500, QStringLiteral("oops"), 2, QStringLiteral("x.md"));
    for (int i = 0; i < 2; ++i) {
        try {
            test::run(cloud.writeFile(QStringLiteral("x.md"), "1"));
            ADD_FAILURE() << "expected a fault";
        } catch (const Error &e) {
            // The default-constructed cloud reports its errors as Google Drive.
            EXPECT_EQ(e.text(), QStringLiteral("Google Drive write: 500 oops"));
        }
    }
    test::run(cloud.writeFile(QStringLiteral("y.md"), "other path"));
    // A faulted write changes nothing, so x.md is still absent after the two failures.
    EXPECT_FALSE(cloud.hasFile(QStringLiteral("x.md")));
    test::run(cloud.writeFile(QStringLiteral("x.md"), "third time"));
    EXPECT_EQ(cloud.file(QStringLiteral("x.md")), QByteArray("third time"));
    // Failed calls are counted too: two failed writes to x.md, one to y.md and the successful
    // third write to x.md make 4, of which 3 are on x.md.
    EXPECT_EQ(cloud.calls(Op::WriteFile), 4);
    EXPECT_EQ(cloud.callPaths(Op::WriteFile).count(QStringLiteral("x.md")), 3);

    // Given no count and no path, the fault hits every list call until clearFaults.
    cloud.failOn(Op::List, 429, QStringLiteral("slow down"));
    EXPECT_THROW(test::run(cloud.list(QString())), Error);
    EXPECT_THROW(test::run(cloud.list(QString())), Error);
    cloud.clearFaults();
    // The root listing then shows the two files written above, x.md and y.md.
    EXPECT_EQ(test::run(cloud.list(QString())).size(), 2u);
}
