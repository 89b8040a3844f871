#include "util/dir_walk.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "util/errors.h"
#include "util/large_table_allocator.h"

namespace quillon::files {

namespace {

struct DirCloser {
    DIR *d;
    ~DirCloser()
    {
        if (d)
            closedir(d);
    }
};

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool endsWithNoCase(std::string_view name, const QByteArray &suffix)
{
    const size_t s = size_t(suffix.size());
    return s > 0 && name.size() >= s && strncasecmp(name.data() + name.size() - s, suffix.constData(), s) == 0;
}

bool isValidUtf8Name(std::string_view name)
{
    // Nearly every name is ASCII: only the rest pays for the full check.
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return isValidUtf8(QByteArray::fromRawData(name.data(), qsizetype(name.size())));
    return true;
}

EntryKind kindOfMode(mode_t mode)
{
    return S_ISDIR(mode) ? EntryKind::Directory : S_ISREG(mode) ? EntryKind::File : EntryKind::Other;
}

FileStamp stampOf(const struct stat &st)
{
    return FileStamp{int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec)};
}

struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int openRoot(const QByteArray &root)
{
    const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(root), systemReason(errno)));
    return fd;
}

// Directories are opened relative to the root's descriptor, entries are looked at relative
// to their directory's: no path is resolved from "/" per entry, and the relative path of an
// entry is its directory's prefix plus its name in one reused buffer.
//
// Lists the directory relDir below the root: each visible entry goes to onEntry as it is read,
// each problem to onProblem(rel, reason), in the listing's order; the relative paths of the
// subdirectories handed to onEntry are appended to subdirs. The listing is closed before
// this returns, so a walk holds at most one directory handle open per thread (besides the
// root's).
template <typename OnEntry, typename OnProblem>
void listDirectory(int rootFd, const QByteArray &root, const std::string &relDir, const QByteArray &statSuffix,
                   OnEntry &&onEntry, OnProblem &&onProblem, std::vector<std::string> &subdirs)
{
    const auto pathOf = [&root](std::string_view rel) {
        return rel.empty() ? root : root + '/' + QByteArray(rel.data(), qsizetype(rel.size()));
    };
    // The root's own descriptor is duplicated: closedir() closes what it was given.
    const int fd = relDir.empty()
                       ? ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0)
                       : ::openat(rootFd, relDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DirCloser dir{fd >= 0 ? fdopendir(fd) : nullptr};
    if (!dir.d) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        onProblem(relDir, QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(pathOf(relDir)), systemReason(err)));
        return;
    }
    std::string rel = relDir;
    if (!rel.empty())
        rel += '/';
    const size_t prefix = rel.size();
    for (;;) {
        errno = 0;
        const dirent *e = readdir(dir.d);
        if (!e) {
            if (errno != 0)
                onProblem(relDir, QStringLiteral("cannot list %1: %2")
                                      .arg(QFile::decodeName(pathOf(relDir)), systemReason(errno)));
            break;
        }
        if (e->d_name[0] == '.') // ".", ".." and every hidden entry
            continue;
        const std::string_view name(e->d_name);
        rel.resize(prefix);
        rel.append(name);
        if (!isValidUtf8Name(name)) {
            onProblem(rel, QStringLiteral("the name of %1 is not valid UTF-8").arg(QFile::decodeName(pathOf(rel))));
            continue;
        }
        RawWalkEntry entry;
        entry.rel = rel;
        entry.dir = std::string_view(rel).substr(0, prefix == 0 ? 0 : prefix - 1);
        struct stat st;
        bool statted = false;
        switch (e->d_type) {
        case DT_DIR:
            entry.kind = EntryKind::Directory;
            break;
        case DT_REG:
            entry.kind = EntryKind::File;
            break;
        case DT_UNKNOWN: // file systems that do not fill in the type
            if (fstatat(dirfd(dir.d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.kind = kindOfMode(st.st_mode);
                statted = true;
            }
            break;
        default:
            break;
        }
        if (entry.kind == EntryKind::File && endsWithNoCase(name, statSuffix)) {
            if (!statted && fstatat(dirfd(dir.d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) // gone since the listing: nothing to report
                    onProblem(rel, QStringLiteral("cannot read %1: %2")
                                       .arg(QFile::decodeName(pathOf(rel)), systemReason(errno)));
                continue;
            }
            entry.hasStamp = true;
            entry.stamp = stampOf(st);
        }
        onEntry(entry);
        if (entry.kind == EntryKind::Directory)
            subdirs.push_back(rel);
    }
}

class Walker {
public:
    Walker(const QString &root, const std::function<void(const RawWalkEntry &)> &visit, const WalkOptions &options)
        : root_(QFile::encodeName(root)), visit_(visit), options_(options)
    {
    }

    void run()
    {
        rootFd_.fd = openRoot(root_);
        walk(std::string());
    }

private:
    void walk(const std::string &relDir)
    {
        std::vector<std::string> subdirs;
        listDirectory(rootFd_.fd, root_, relDir, options_.statSuffix, visit_,
                      [this](std::string_view rel, const QString &reason) { problem(rel, reason); }, subdirs);
        for (const std::string &sub : subdirs)
            walk(sub);
    }

    void problem(std::string_view rel, const QString &reason)
    {
        if (rel.empty() || !options_.onProblem)
            throw Error(reason);
        options_.onProblem(WalkProblem{pathFromBytes(rel), reason});
    }

    QByteArray root_;
    FdCloser rootFd_;
    const std::function<void(const RawWalkEntry &)> &visit_;
    const WalkOptions &options_;
};

} // namespace

QString pathFromBytes(std::string_view bytes)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (!bytes.starts_with(bom))
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    bytes.remove_prefix(bom.size());
    return QChar(0xFEFF) + QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing
    // above U+10FFFF.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

void walkVisibleRaw(const QString &root, const std::function<void(const RawWalkEntry &)> &visit,
                    const WalkOptions &options)
{
    Walker(root, visit, options).run();
}

// One listed directory: its entries and problems in listing order, and its subdirectories
// (indices into ListedWalk::dirs_) in the order they were met. The entries and their names
// lie in the store of the thread that listed the directory, back to back: one thread lists
// a directory from its first entry to its last.
struct ListedWalk::Dir {
    struct Item {
        uint32_t nameOffset = 0; // in the store's names
        uint16_t nameLength = 0; // a name is at most NAME_MAX (255) bytes
        EntryKind kind = EntryKind::Other;
        bool hasStamp = false;
        int32_t problem = -1; // index into problems, or -1 for an entry
        uint32_t mark = 0;
        FileStamp stamp;
    };
    static_assert(sizeof(Item) == 32, "a tree of 100k entries holds 100k of these");
    struct Problem {
        std::string rel;
        QString reason;
    };

    explicit Dir(std::string rel) : relDir(std::move(rel)) {}

    std::span<Item> items();
    std::span<const Item> items() const;
    std::string_view nameOf(const Item &item) const;
    // The entry of item, whose path rel is relDir + "/" + its name (just its name at the
    // root); prefix is the length of what comes before the name.
    static RawWalkEntry entryOf(const Item &item, std::string_view rel, size_t prefix);
    size_t startRel(std::string &rel) const
    {
        rel = relDir;
        if (!rel.empty())
            rel += '/';
        return rel.size();
    }

    std::string relDir;
    Store *store = nullptr; // set once the directory is listed
    size_t first = 0;       // of its entries in store->items
    size_t count = 0;
    std::vector<Problem> problems;
    std::vector<size_t> children;
};

// Everything one listing thread read. A tree of 100k files holds megabytes of entries: kept
// in one growing table per thread they cost a few page faults, where a table per directory
// costs thousands (and a fresh page is expensive).
struct ListedWalk::Store {
    std::vector<Dir::Item, LargeTableAllocator<Dir::Item>> items;
    std::basic_string<char, std::char_traits<char>, LargeTableAllocator<char>> names;

    // Room for one more entry with a name of nameBytes. A small tree stays in ordinary
    // memory; a table that outgrows it goes straight to a whole huge page instead of through
    // the doublings in between, each of which would be a fresh 2 MiB mapping.
    void makeRoom(size_t nameBytes)
    {
        grow(items, 1);
        grow(names, nameBytes);
    }

private:
    template <typename Table> static void grow(Table &table, size_t more)
    {
        using T = typename Table::value_type;
        // A string holds one element more than its capacity, its terminator.
        constexpr size_t kWhole = detail::kHugePage / sizeof(T) - (requires { table.c_str(); } ? 1 : 0);
        const size_t need = table.size() + more;
        if (need > table.capacity() && need * sizeof(T) >= detail::kMappedBlock / 2)
            table.reserve(std::max({need, 2 * table.capacity(), kWhole}));
    }
};

// A directory whose listing never ran (the walk failed first) has no entries.
std::span<ListedWalk::Dir::Item> ListedWalk::Dir::items()
{
    return store ? std::span<Item>(store->items.data() + first, count) : std::span<Item>();
}
std::span<const ListedWalk::Dir::Item> ListedWalk::Dir::items() const
{
    return store ? std::span<const Item>(store->items.data() + first, count) : std::span<const Item>();
}

std::string_view ListedWalk::Dir::nameOf(const Item &item) const
{
    return std::string_view(store->names).substr(item.nameOffset, item.nameLength);
}

RawWalkEntry ListedWalk::Dir::entryOf(const Item &item, std::string_view rel, size_t prefix)
{
    RawWalkEntry entry;
    entry.rel = rel;
    entry.dir = rel.substr(0, prefix == 0 ? 0 : prefix - 1);
    entry.kind = item.kind;
    entry.hasStamp = item.hasStamp;
    entry.stamp = item.stamp;
    entry.mark = item.mark;
    return entry;
}

ListedWalk::ListedWalk() = default;
ListedWalk::ListedWalk(ListedWalk &&) noexcept = default;
ListedWalk &ListedWalk::operator=(ListedWalk &&) noexcept = default;
ListedWalk::~ListedWalk() = default;

ListedWalk ListedWalk::list(const QString &rootPath, const QByteArray &statSuffix, int threads)
{
    const QByteArray root = QFile::encodeName(rootPath);
    FdCloser rootFd{openRoot(root)};

    ListedWalk walk;
    walk.dirs_.push_back(std::make_unique<Dir>(std::string()));

    // Directories waiting to be listed, shared by the threads. dirs_ grows only under the
    // lock; a Dir is written by the one thread that took it and read again only after every
    // thread has been joined.
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<size_t> waiting{0};
    int busy = 0; // threads listing a directory right now
    std::exception_ptr failure;

    // Each thread's store is made before any thread starts: dirs_ point into them.
    walk.stores_.resize(size_t(std::max(threads, 1)));
    for (auto &store : walk.stores_)
        store = std::make_unique<Store>();
    std::atomic<size_t> nextStore{0};
    const auto work = [&] {
        Store &store = *walk.stores_[nextStore.fetch_add(1)];
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !waiting.empty() || busy == 0 || failure; });
            if (failure || (waiting.empty() && busy == 0)) {
                wake.notify_all();
                return;
            }
            const size_t index = waiting.back();
            waiting.pop_back();
            Dir &dir = *walk.dirs_[index];
            ++busy;
            lock.unlock();
            std::vector<std::string> subdirs;
            dir.store = &store;
            dir.first = store.items.size();
            try {
                listDirectory(
                    rootFd.fd, root, dir.relDir, statSuffix,
                    [&store](const RawWalkEntry &e) {
                        const std::string_view name = e.rel.substr(e.dir.empty() ? 0 : e.dir.size() + 1);
                        Dir::Item item;
                        item.nameOffset = uint32_t(store.names.size());
                        item.nameLength = uint16_t(name.size());
                        item.kind = e.kind;
                        item.hasStamp = e.hasStamp;
                        item.stamp = e.stamp;
                        store.makeRoom(name.size());
                        store.names.append(name);
                        store.items.push_back(item);
                    },
                    [&dir, &store](std::string_view rel, const QString &reason) {
                        Dir::Item item;
                        item.problem = int32_t(dir.problems.size());
                        dir.problems.push_back(Dir::Problem{std::string(rel), reason});
                        store.makeRoom(0);
                        store.items.push_back(item);
                    },
                    subdirs);
                dir.count = store.items.size() - dir.first;
            } catch (...) { // out of memory: the whole listing fails
                lock.lock();
                --busy;
                if (!failure)
                    failure = std::current_exception();
                wake.notify_all();
                return;
            }
            lock.lock();
            --busy;
            try {
                for (std::string &sub : subdirs) {
                    walk.dirs_.push_back(std::make_unique<Dir>(std::move(sub)));
                    dir.children.push_back(walk.dirs_.size() - 1);
                    waiting.push_back(walk.dirs_.size() - 1);
                }
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
            wake.notify_all();
        }
    };

    std::vector<std::jthread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break; // no more threads to be had: fewer threads list the same tree
        }
    }
    work();
    for (std::jthread &t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    return walk;
}

void ListedWalk::annotate(int threads, const AnnotateFn &mark)
{
    // Whole directories are handed out by one counter; each is annotated by the one thread
    // that drew it, and the joins below publish every mark before replay reads it. A
    // directory's entries go to mark a group at a time, their paths built back to back in
    // one buffer and viewed once the whole group is in it.
    constexpr size_t kGroup = 64;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        std::string relDir, rels;
        std::vector<Dir::Item *> items;
        std::vector<RawWalkEntry> entries;
        std::vector<uint32_t> marks;
        for (size_t d = next.fetch_add(1); d < dirs_.size(); d = next.fetch_add(1)) {
            Dir &dir = *dirs_[d];
            const size_t prefix = dir.startRel(relDir);
            const std::span<Dir::Item> all = dir.items();
            for (size_t start = 0; start < all.size();) {
                items.clear();
                rels.clear();
                for (; start < all.size() && items.size() < kGroup; ++start) {
                    if (all[start].problem >= 0)
                        continue;
                    items.push_back(&all[start]);
                    rels.append(relDir);
                    rels.append(dir.nameOf(all[start]));
                }
                entries.clear();
                size_t at = 0;
                for (const Dir::Item *item : items) {
                    const size_t length = prefix + item->nameLength;
                    entries.push_back(Dir::entryOf(*item, std::string_view(rels).substr(at, length), prefix));
                    at += length;
                }
                marks.assign(items.size(), 0);
                mark(entries, marks);
                for (size_t i = 0; i < items.size(); ++i)
                    items[i]->mark = marks[i];
            }
        }
    };
    std::vector<std::jthread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::jthread &t : helpers)
        t.join();
}

void ListedWalk::replay(const std::function<void(const RawWalkEntry &)> &visit,
                        const std::function<void(const WalkProblem &)> &onProblem) const
{
    std::string rel;
    // Depth first with an explicit stack: a directory's entries, then each subdirectory's
    // walk in the order the listing met them.
    std::vector<size_t> stack{0};
    while (!stack.empty()) {
        const Dir &dir = *dirs_[stack.back()];
        stack.pop_back();
        const size_t prefix = dir.startRel(rel);
        for (const Dir::Item &item : dir.items()) {
            if (item.problem >= 0) {
                const Dir::Problem &p = dir.problems[size_t(item.problem)];
                if (p.rel.empty() || !onProblem)
                    throw Error(p.reason);
                onProblem(WalkProblem{pathFromBytes(p.rel), p.reason});
                continue;
            }
            rel.resize(prefix);
            rel.append(dir.nameOf(item));
            visit(Dir::entryOf(item, rel, prefix));
        }
        stack.insert(stack.end(), dir.children.rbegin(), dir.children.rend());
    }
}

void walkVisible(const QString &root, const std::function<void(const WalkEntry &)> &visit,
                 const WalkOptions &options)
{
    const std::function<void(const RawWalkEntry &)> adapter = [&](const RawWalkEntry &e) {
        WalkEntry entry;
        entry.rel = pathFromBytes(e.rel);
        entry.kind = e.kind;
        if (e.hasStamp)
            entry.stamp = e.stamp;
        visit(entry);
    };
    walkVisibleRaw(root, adapter, options);
}

void walkVisible(const QString &root, const std::function<void(const QString &, EntryKind)> &visit)
{
    const std::function<void(const WalkEntry &)> adapter = [&](const WalkEntry &e) { visit(e.rel, e.kind); };
    walkVisible(root, adapter, WalkOptions{});
}

std::vector<DirEntry> listVisible(const QString &dirIn, const std::function<void(const QByteArray &)> &onBadName)
{
    const QByteArray dirPath = QFile::encodeName(dirIn);
    DirCloser dir{opendir(dirPath.constData())};
    if (!dir.d)
        throw Error(QStringLiteral("cannot list %1: %2").arg(dirIn, systemReason(errno)));
    const int fd = dirfd(dir.d);
    std::vector<DirEntry> out;
    for (;;) {
        errno = 0;
        dirent *e = readdir(dir.d);
        if (!e) {
            if (errno != 0)
                throw Error(QStringLiteral("cannot list %1: %2").arg(dirIn, systemReason(errno)));
            break;
        }
        if (e->d_name[0] == '.')
            continue;
        const QByteArray name(e->d_name);
        if (!isValidUtf8(name)) {
            if (!onBadName)
                throw Error(QStringLiteral("cannot list %1: a name is not valid UTF-8").arg(dirIn));
            onBadName(name);
            continue;
        }
        EntryKind kind = EntryKind::Other;
        if (e->d_type == DT_DIR) {
            kind = EntryKind::Directory;
        } else if (e->d_type == DT_REG) {
            kind = EntryKind::File;
        } else if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                kind = S_ISDIR(st.st_mode) ? EntryKind::Directory : S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
        }
        out.push_back({pathFromBytes(std::string_view(name.constData(), size_t(name.size()))), kind});
    }
    return out;
}

} // namespace quillon::files
