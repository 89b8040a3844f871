#pragma once
// A recursive directory listing that never follows links and never enters hidden
// directories, yielding each directory before its contents.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillon::files {

enum class EntryKind : uint8_t { Directory, File, Other };

// Size and modification time of a file as the walk saw them.
struct FileStamp {
    int64_t size = 0;
    int64_t mtimeNs = 0; // ns since the Unix epoch
    bool operator==(const FileStamp &) const = default;
};

struct WalkEntry {
    QString rel; // relative to the root, "/"-separated
    EntryKind kind = EntryKind::Other;
    // Set for files whose name ends with WalkOptions::statSuffix.
    std::optional<FileStamp> stamp;
};

// Something the walk could not look at: a directory that cannot be listed, or an entry
// whose name is not valid UTF-8 (it could not be named again to open it).
struct WalkProblem {
    QString rel;    // relative path as far as it can be shown
    QString reason; // the system's reason, or why the name is unusable
};

struct WalkOptions {
    // Files whose name ends with this ASCII suffix (any letter case) are stat'ed and their
    // size and modification time reported; empty: none are.
    QByteArray statSuffix;
    // Each caller chooses what a problem means. Unset: the walk throws Error at the first
    // problem (a listing that fails is never an empty listing). Set: the problem is handed
    // here, the entry is left out and the walk goes on with the rest. The root itself that
    // cannot be listed always throws.
    std::function<void(const WalkProblem &)> onProblem;
};

// An entry as the walk read it, for walks over many entries that convert only what they
// keep. The views are valid only during the visit.
struct RawWalkEntry {
    std::string_view rel; // relative to the root, "/"-separated, well-formed UTF-8
    std::string_view dir; // rel without its last component ("" for the root's own entries)
    EntryKind kind = EntryKind::Other;
    bool hasStamp = false; // set for files whose name ends with WalkOptions::statSuffix
    FileStamp stamp;
    uint32_t mark = 0; // what ListedWalk::annotate computed for this entry, else 0
};

// The walk of walkVisible below with each entry handed over as bytes: no string is built per
// entry, and only Markdown-like files (statSuffix) and entries of unknown type are stat'ed.
void walkVisibleRaw(const QString &root, const std::function<void(const RawWalkEntry &)> &visit,
                    const WalkOptions &options);

// The walk of walkVisibleRaw listed ahead of its visits, so the listing can run beside other
// work and be split over threads: directories are listed, and their files ending with
// statSuffix stat'ed, by `threads` threads (the caller's among them) until the whole tree is
// listed. replay() then hands over the same entries, in the same order, with the same
// problems at the same places, as walkVisibleRaw would have (a directory before its contents,
// each directory's entries in the order its listing yielded them).
class ListedWalk {
public:
    // Throws Error when root itself cannot be opened; everything else the listing meets is
    // kept for replay().
    static ListedWalk list(const QString &root, const QByteArray &statSuffix, int threads);

    ListedWalk(ListedWalk &&) noexcept;
    ListedWalk &operator=(ListedWalk &&) noexcept;
    ~ListedWalk();

    // Computes a mark for every entry ahead of the visits, split over `threads` threads, and
    // hands each to replay's visit as entry.mark. mark gets a directory's entries a group at a
    // time and writes marks[i] for entries[i], so that lookups of a group can overlap. For
    // lookups that do not depend on what earlier visits did; mark must not throw and must be
    // safe to call concurrently.
    using AnnotateFn = std::function<void(std::span<const RawWalkEntry> entries, std::span<uint32_t> marks)>;
    void annotate(int threads, const AnnotateFn &mark);

    // As walkVisibleRaw with options.onProblem: unset, the first problem throws Error; set,
    // problems go there in their place. A problem of the root's own listing always throws.
    // visit may throw to stop.
    void replay(const std::function<void(const RawWalkEntry &)> &visit,
                const std::function<void(const WalkProblem &)> &onProblem) const;

private:
    struct Dir;
    struct Store;
    ListedWalk();
    std::vector<std::unique_ptr<Store>> stores_; // one per listing thread
    std::vector<std::unique_ptr<Dir>> dirs_;     // [0] is the root; children follow their parent
};

// Calls visit for every entry below root whose own name and whose directories' names do not
// begin with "."; relative paths use "/". Symbolic links and special files are reported as
// Other and never entered. visit may throw to stop the walk.
void walkVisible(const QString &root, const std::function<void(const WalkEntry &)> &visit,
                 const WalkOptions &options);
void walkVisible(const QString &root, const std::function<void(const QString &rel, EntryKind kind)> &visit);

// A file name or relative path from its UTF-8 bytes. A leading byte order mark is part of the
// name: QString::fromUtf8 and QFile::decodeName drop it, and the result names another file.
QString pathFromBytes(std::string_view bytes);

// True when bytes are well-formed UTF-8 (file names on Linux are bytes).
bool isValidUtf8(const QByteArray &bytes);

struct DirEntry {
    QString name;
    EntryKind kind = EntryKind::Other;
};

// The direct children of dir whose names do not begin with ".", in no particular order.
// Throws Error when the directory cannot be listed, so a failure never reads as "empty". A
// name that is not UTF-8 (it could not be named again) goes to onBadName and is left out;
// without onBadName it throws too.
std::vector<DirEntry> listVisible(const QString &dir,
                                  const std::function<void(const QByteArray &name)> &onBadName = {});

} // namespace quillon::files
