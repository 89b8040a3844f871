// quillonctl: scripts a Quillon library from the command line.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

#include "cli/quillon_ctl.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillonctl"));
    // The three standard streams are wrapped in QFile, so QuillonCtl::run works over a QIODevice
    // for input and QTextStreams for output.
    QFile in, out, err;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    QTextStream outStream(&out), errStream(&err);
    // mid(1) drops the program name. run's result becomes the exit status: 0 on success, 1 on any
    // reported error.
    return quillon::QuillonCtl::run(QCoreApplication::arguments().mid(1), in, outStream, errStream);
}
