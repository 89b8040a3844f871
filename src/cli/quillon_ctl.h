#pragma once
// quillonctl: the command-line companion. It opens the same library as the application (or
// the one given with --library) through the same data layer, so scripts see and change notes
// exactly as the application does. Safe to run while the application is open: every database
// waits for the other process's writes (busy timeout) and the library database runs in WAL mode.
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace quillon {

class QuillonCtl {
public:
    // Runs one command line (without the program name). Writes results to out and errors to
    // err; answers the exit code: 0 on success, 1 on any failure.
    static int run(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err);

    static QString usage();
};

} // namespace quillon
