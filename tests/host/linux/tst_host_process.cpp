// The client's X11 transport switch is set for its own display connection only: the programs it starts later
// (excluded apps, the browser) get the user's environment, and a user's own setting is never replaced.
#include "host_platform.h"

#include <QTest>

namespace {
const char* const sharedImageSwitch = "QT_XCB_NO_MITSHM";
}

class TestHostProcess : public QObject {
    Q_OBJECT

private slots:
    void theSwitchLastsOnlyUntilTheDisplayIsConnected_data() {
        QTest::addColumn<QByteArray>("usersValue"); // null: the user has not set it
        QTest::newRow("not set by the user") << QByteArray();
        QTest::newRow("set by the user") << QByteArray("0");
    }
    void theSwitchLastsOnlyUntilTheDisplayIsConnected() {
        QFETCH(QByteArray, usersValue);
        if (usersValue.isNull())
            qunsetenv(sharedImageSwitch);
        else
            qputenv(sharedImageSwitch, usersValue);

        prepareHostProcess();
        QCOMPARE(qgetenv(sharedImageSwitch), usersValue.isNull() ? QByteArray("1") : usersValue);
        displayConnected();
        QCOMPARE(qEnvironmentVariableIsSet(sharedImageSwitch), !usersValue.isNull());
        QCOMPARE(qgetenv(sharedImageSwitch), usersValue.isNull() ? QByteArray() : usersValue);
    }
};

QTEST_GUILESS_MAIN(TestHostProcess)
#include "tst_host_process.moc"
