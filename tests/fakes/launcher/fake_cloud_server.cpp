// Runs one of the fake clouds by hand so the application or quillonctl can be pointed at it:
//
//   fake_cloud_server google [--port N]
//   fake_cloud_server yandex [--port N]
//
// It prints the settings to export (QUILLON_<KEY>=value lines, ready for `export`) and serves
// until interrupted. The Google fake consents at once and redirects back with a code; the
// Yandex fake's authorize page redirects to its own callback with a token in the fragment.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "fakes/fake_google_server.h"
#include "fakes/fake_yandex_server.h"

using namespace quillon::test;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A fake Google Drive or Yandex Disk on 127.0.0.1"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("service"), QStringLiteral("google or yandex"));
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (default: any free one)"), QStringLiteral("N"), QStringLiteral("0")});
    parser.process(app);
    const QString service = parser.positionalArguments().value(0);
    QTextStream out(stdout);
    std::unique_ptr<FakeHttpServer> server;
    QStringList exports;
    if (service == QLatin1String("google")) {
        auto g = std::make_unique<FakeGoogleServer>();
        if (!g->start(quint16(parser.value(QStringLiteral("port")).toUInt())))
            return 1;
        exports << QStringLiteral("QUILLON_GOOGLE_AUTH_URL=") + g->baseUrl() + QStringLiteral("/o/oauth2/v2/auth")
                << QStringLiteral("QUILLON_GOOGLE_TOKEN_URL=") + g->baseUrl() + QStringLiteral("/token")
                << QStringLiteral("QUILLON_GOOGLE_API_URL=") + g->baseUrl()
                << QStringLiteral("QUILLON_GOOGLE_CLIENT_ID=") + QString::fromLatin1(FakeGoogleServer::kClientId)
                << QStringLiteral("QUILLON_GOOGLE_CLIENT_SECRET=") + QString::fromLatin1(FakeGoogleServer::kClientSecret);
        server = std::move(g);
    } else if (service == QLatin1String("yandex")) {
        auto y = std::make_unique<FakeYandexServer>();
        if (!y->start(quint16(parser.value(QStringLiteral("port")).toUInt())))
            return 1;
        exports << QStringLiteral("QUILLON_YANDEX_API_URL=") + y->baseUrl()
                << QStringLiteral("QUILLON_YANDEX_OAUTH_URL=") + y->baseUrl() + QStringLiteral("/authorize")
                << QStringLiteral("QUILLON_YANDEX_CLIENT_ID=") + QString::fromLatin1(FakeYandexServer::kClientId)
                << QStringLiteral("QUILLON_YANDEX_REDIRECT_URL=") + y->baseUrl() + QStringLiteral("/verification_code");
        out << "# a token the fake accepts: " << y->issueToken() << '\n';
        server = std::move(y);
    } else {
        parser.showHelp(1);
    }
    for (const QString &line : exports)
        out << "export " << line << '\n';
    out << "# serving on " << server->baseUrl() << "; Ctrl+C stops\n";
    out.flush();
    QObject::connect(server.get(), &FakeHttpServer::requestReceived, [&] {
        const FakeRequest &r = server->requests().last();
        std::printf("%s %s\n", r.method.constData(), r.path.toUtf8().constData());
        std::fflush(stdout);
    });
    return app.exec();
}
