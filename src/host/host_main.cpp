// Process entry of KorvaneVPN: builds the seams and runs the client's start-up.
#include "app_context.h"
#include "main.h"

#include <QApplication>
#include <QCoroTask>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvaneVPN"));
    QApplication::setOrganizationName(QStringLiteral("KorvaneVPN"));

    AppContext context;
    context.services = PlatformServices::makeSystem();
    AppContext::setCurrent(&context);

    ClientStartup startup(context);
    auto started = [&]() -> QCoro::Task<> {
        if (!co_await startup.run())
            QApplication::exit(1);
    }();
    return QApplication::exec();
}
