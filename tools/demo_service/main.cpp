// korvane-demo-service: the demo backend on loopback, for running the client without the real service.

#include "demo/demo_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Checks the options, builds the seed and the service, and runs the event loop until the process
// is stopped; bad options, a bad seed or an unreadable state file end with 2, a port that cannot
// be bound with 1.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-demo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Demo backend for KorvaneVPN. Set KORVANE_DEMO_ADMIN_TOKEN to open the admin path."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8765)."),
                                        QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"), QStringLiteral("Seed JSON instead of the built-in one."), QStringLiteral("file"));
    const QCommandLineOption stateOption(QStringLiteral("state"),
                                         QStringLiteral("Keep accounts and notifications in this file."),
                                         QStringLiteral("file"));
    parser.addOptions({portOption, hostOption, seedOption, stateOption});
    parser.process(app);

    bool portOk = false;
    // toUInt fails on text such as "abc", and the range check catches values that the quint16 cast
    // further down would wrap, for example 70000 becoming 4464.
    const uint port = parser.value(portOption).toUInt(&portOk);
    // QHostAddress only parses numeric addresses, so a name such as "localhost" gives a null
    // address and is refused below.
    const QHostAddress host(parser.value(hostOption));
    if (!portOk || port > 65535 || host.isNull()) {
        std::fprintf(stderr, "Invalid --port or --host\n");
        return 2;
    }

    demo::Seed seed = demo::Seed::builtIn();
    if (parser.isSet(seedOption)) {
        QFile file(parser.value(seedOption));
        // This text is only reported when the file cannot be opened; otherwise fromJson fills in
        // its own reason.
        QString error = QStringLiteral("cannot open the file");
        std::optional<demo::Seed> loaded;
        if (file.open(QIODevice::ReadOnly))
            loaded = demo::Seed::fromJson(file.readAll(), &error);
        if (!loaded) {
            std::fprintf(stderr, "Seed %s: %s\n", qPrintable(file.fileName()), qPrintable(error));
            return 2;
        }
        seed = *loaded;
    }

    demo::DemoService service(seed);
    // The state file is only consulted when --state is given; without it nothing is kept between
    // runs.
    if (parser.isSet(stateOption) && !service.useStateFile(parser.value(stateOption))) {
        std::fprintf(stderr, "State file %s cannot be read\n", qPrintable(parser.value(stateOption)));
        return 2;
    }
    service.setAdminToken(qEnvironmentVariable("KORVANE_DEMO_ADMIN_TOKEN"));
    // Logs one line per answered request, for example "GET /api/servers -> 200", flushed at once
    // so that the lines appear immediately even when stdout is a pipe.
    QObject::connect(&service, &demo::DemoService::answered,
                     [](const QByteArray& method, const QString& path, int status) {
                         std::printf("%s /%s -> %d\n", method.constData(), qPrintable(path), status);
                         std::fflush(stdout);
                     });

    const auto bound = service.listen(host, static_cast<quint16>(port));
    if (!bound) {
        std::fprintf(stderr, "Cannot listen on %s:%u\n", qPrintable(host.toString()), port);
        return 1;
    }
    // The port printed is the one listen returned, not the one asked for.
    std::printf("KorvaneVPN demo service on http://%s:%u/\n", qPrintable(host.toString()), static_cast<uint>(*bound));
    std::fflush(stdout);
    return app.exec();
}
