#pragma once
// Synthetic libraries for benchmarks: real note files on disk and real rows in quillon.db.
//
// Layout: 8 top-level folders, 4 sub-folders in each and 3 below each of those (3 levels,
// 136 folders); notes are spread over the library directory and every folder. Note texts
// average about 2 KB (0.5-3.5 KB), mix Latin and Cyrillic words, headings, task items and
// tags (#work, #home, #project-N, #тег); every 10th note has an attachment row and a small
// file beside it. One note in a thousand holds rareWord(). Everything is derived from the
// seed, so two runs with the same arguments give the same texts.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quillon::bench {

class LibraryGenerator {
public:
    struct Options {
        int notes = 10000;
        uint32_t seed = 42;
        // false: only the files are written (a library the database has never seen).
        bool withRows = true;
    };
    struct Result {
        QString root;
        int notes = 0;
        int folders = 0;
        int attachments = 0;
        qint64 bytes = 0;
        QStringList notePaths; // absolute, in creation order
    };

    // Fills root (created when missing; it should be empty) with a library.
    static Result generate(const QString &root, const Options &options);

    // A word that occurs in about one note in a thousand, and nowhere else.
    static QString rareWord() { return QStringLiteral("quokkalantern"); }

    // A deterministic Markdown text of about `bytes` bytes for note number `index`.
    static QString noteText(uint32_t seed, int index, int bytes);
};

} // namespace quillon::bench
