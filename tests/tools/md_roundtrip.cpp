// md-roundtrip: reads Markdown on standard input and prints what the WYSIWYG editor would
// write back for it without any edit, markdownFrom(stateFromMarkdown(text)). --dir DIR gives
// the note's directory (image targets are resolved against it and written back relative).
// --cases reads a corpus instead: cases that each start with a line "%%%% name", the line feed
// before the next header not part of a case; it prints every case's result under its header
// in the same form.
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>

#include "widgets/wysiwyg_codec.h"

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the WYSIWYG round trip of the Markdown on standard input."));
    parser.addHelpOption();
    const QCommandLineOption dir(QStringLiteral("dir"), QStringLiteral("The note's directory."), QStringLiteral("DIR"),
                                 QStringLiteral("/"));
    parser.addOption(dir);
    const QCommandLineOption cases(QStringLiteral("cases"), QStringLiteral("Standard input is a corpus of cases."));
    parser.addOption(cases);
    parser.process(app);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        std::fprintf(stderr, "md-roundtrip: cannot read standard input\n");
        return 1;
    }
    const QString text = QString::fromUtf8(in.readAll());
    auto convert = [&](const QString &markdown) {
        const auto doc = quillon::stateFromMarkdown(markdown, parser.value(dir));
        return quillon::markdownFrom(*doc, parser.value(dir));
    };
    QString out;
    if (parser.isSet(cases)) {
        const QString header = QStringLiteral("%%%% ");
        const QStringList parts = (QStringLiteral("\n") + text).split(QStringLiteral("\n") + header);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const qsizetype nameEnd = parts[i].indexOf(QLatin1Char('\n'));
            const QString name = parts[i].left(nameEnd);
            QString body = nameEnd < 0 ? QString() : parts[i].mid(nameEnd + 1);
            if (body.endsWith(QLatin1Char('\n')))
                body.chop(1);
            out += header + name + QLatin1Char('\n') + convert(body) + QLatin1Char('\n');
        }
    } else {
        out = convert(text);
    }
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}
