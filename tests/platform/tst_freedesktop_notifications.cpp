// Toasts over the freedesktop notification service, against a stand-in service on a private session bus.
#include "coro_test.h"

#include "platform/linux/freedesktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

namespace {
// Answers as a notification server does and remembers every Notify call.
class StandInServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One record per Notify call, holding the arguments the test checks.
    struct Call {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Call> calls;
    // New toasts get ids counting up from 100, so the first fresh toast is 100 and the next is
    // 101.
    uint nextId = 100;

public slots:
    // The reference parameters become out-arguments of the exported D-Bus method, next to the
    // returned name.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int) {
        calls.append({appName, replacesId, icon, summary, body, actions});
        // A nonzero replacesId comes back unchanged, as when a server updates an existing toast.
        return replacesId != 0 ? replacesId : nextId++;
    }

signals:
    // The test emits this signal to act out a user clicking a toast.
    void ActionInvoked(uint id, const QString& actionKey);
};

// Runs a private session dbus-daemon in the foreground, and reads the address it prints on
// descriptor 1 as its first line. An empty address means no daemon started, and the tests skip.
struct PrivateBus {
    QProcess daemon;
    QString address;
    PrivateBus() {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    // Killing and then waiting keeps the daemon from outliving the test.
    ~PrivateBus() {
        daemon.kill();
        daemon.waitForFinished(2000);
    }
};
} // namespace

class TestFreedesktopNotifications : public QObject {
    Q_OBJECT
private slots:
    void toastsAndClicksGoThroughTheService() {
        PrivateBus bus;
        if (bus.address.isEmpty())
            QSKIP("dbus-daemon is not available");
        // Two named connections make server and client separate peers on the same bus.
        QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("server"));
        QDBusConnection clientBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("client"));
        StandInServer server;
        QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

        FreedesktopNotifications notifications(clientBus);
        QStringList clicked;
        // The click callback records each payload, so the list shows which toasts were clicked and
        // in what order.
        const std::optional<NotificationSetupResult> setup =
            runTask(notifications.initialize({QStringLiteral("KorvaneVPN"), QString(), QStringLiteral("/opt/icon.png")},
                                             [&clicked](const QString& payload) { clicked.append(payload); }));
        QVERIFY(setup);
        QCOMPARE(setup->error, QString());
        QCOMPARE(setup->accepted, std::optional<bool>(true));

        const auto shown =
            runTask(notifications.show(7, QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("7")));
        QVERIFY(shown);
        // The inner optional holds an error text, and an empty value means the toast was shown.
        QCOMPARE(shown->value_or(QString()), QString());
        QCOMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls[0].appName, QStringLiteral("KorvaneVPN"));
        QCOMPARE(server.calls[0].icon, QStringLiteral("/opt/icon.png"));
        QCOMPARE(server.calls[0].summary, QStringLiteral("Title"));
        QCOMPARE(server.calls[0].actions.first(), QStringLiteral("default"));
        // A first show for number 7 asks for a new toast, not a replacement.
        QCOMPARE(server.calls[0].replacesId, 0u);

        QVERIFY(runTask(notifications.show(7, QStringLiteral("Again"), QString(), QStringLiteral("7"))));
        QCOMPARE(server.calls[1].replacesId, 100u); // the same number replaces the earlier toast
        // Number 8 is new, so the server gives it id 101.
        QVERIFY(runTask(notifications.show(8, QStringLiteral("Other"), QString(), QStringLiteral("8"))));

        emit server.ActionInvoked(999, QStringLiteral("default")); // another application's toast
        // Id 101 belongs to number 8, so only the payload "8" arrives, and the unknown 999 is
        // dropped.
        emit server.ActionInvoked(101, QStringLiteral("default"));
        QTRY_COMPARE(clicked, QStringList{QStringLiteral("8")});
        // Id 100 was kept for number 7 across its replacement, so its click delivers "7".
        emit server.ActionInvoked(100, QStringLiteral("default"));
        QTRY_COMPARE(clicked, QStringList({QStringLiteral("8"), QStringLiteral("7")}));
    }

    // No notification service is registered on this bus.
    void aMissingServiceIsReportedAsAnError() {
        PrivateBus bus;
        if (bus.address.isEmpty())
            QSKIP("dbus-daemon is not available");
        FreedesktopNotifications notifications(QDBusConnection::connectToBus(bus.address, QStringLiteral("lonely")));
        const std::optional<NotificationSetupResult> setup =
            runTask(notifications.initialize({}, [](const QString&) {}));
        QVERIFY(setup);
        QVERIFY(!setup->error.isEmpty());
        // Showing after a failed setup still finishes, and the inner optional holds an error
        // instead of being empty.
        QVERIFY(runTask(notifications.show(1, QStringLiteral("T"), QString(), QString())).value().has_value());
    }
};

QTEST_MAIN(TestFreedesktopNotifications)
#include "tst_freedesktop_notifications.moc"
