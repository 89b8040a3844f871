// generate_library: fills an empty directory with a synthetic library (files and database
// rows) for benchmarks and for trying the application on a large library by hand.
//   generate_library [--notes N] [--seed S] [--files-only] DIR
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include "generator/library_generator.h"
#include "util/errors.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("generate_library"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a synthetic Quillon library into an empty directory."));
    parser.addHelpOption();
    // These options take a value; when one is missing its default string is used and is parsed
    // below just like user input.
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("number of notes (default 10000)"),
                                   QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("seed of the texts (default 42)"),
                                  QStringLiteral("S"), QStringLiteral("42"));
    const QCommandLineOption filesOnly(QStringLiteral("files-only"),
                                       QStringLiteral("write the files only, no database rows"));
    parser.addOptions({notes, seed, filesOnly});
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("the library directory to fill"));
    parser.process(app);
    // Exactly one DIR is required; otherwise help is printed and the process exits with status 1.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    bool okNotes = false, okSeed = false;
    quillon::bench::LibraryGenerator::Options options;
    options.notes = parser.value(notes).toInt(&okNotes);
    // toUInt rejects a negative seed such as "-1" through okSeed, while toInt accepts negatives,
    // so notes needs the explicit < 0 test.
    options.seed = parser.value(seed).toUInt(&okSeed);
    options.withRows = !parser.isSet(filesOnly);
    if (!okNotes || options.notes < 0 || !okSeed) {
        std::fprintf(stderr, "--notes and --seed take non-negative numbers\n");
        return 1;
    }
    const QString root = parser.positionalArguments().front();
    // A quillon.db file in DIR is taken to mean an existing library, so the tool refuses to write;
    // other contents of DIR are not checked here.
    if (QFileInfo::exists(root + QStringLiteral("/quillon.db"))) {
        std::fprintf(stderr, "\"%s\" already holds a library\n", qUtf8Printable(root));
        return 1;
    }
    // Any exception from the generator is reported through currentExceptionText and gives status
    // 1.
    try {
        const auto r = quillon::bench::LibraryGenerator::generate(root, options);
        std::printf("%d notes, %d folders, %lld bytes in %s\n", r.notes, r.folders, static_cast<long long>(r.bytes),
                    qUtf8Printable(r.root));
        return 0;
    } catch (...) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(quillon::currentExceptionText()));
        return 1;
    }
}
