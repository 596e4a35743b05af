// How the notifications page reads the inbox: the list model, the time texts and which links a click opens.
#include "controller/account_world.h"
#include "coro_test.h"

#include "service/notification_inbox.h"
#include "view/screens/notifications/notification_entry.h"
#include "view/screens/notifications/notification_list_model.h"

#include <QSignalSpy>

class TestNotificationList : public QObject {
    Q_OBJECT

private slots:
    // Every row is measured against the clock set in timeText, 13 March 2025 12:00 local. Empty or
    // unparsable input gives an empty text. A future time or a gap under 60 seconds gives "Just
    // now". Gaps are floored to whole units: 59 min 30 s is "59m ago" and 90 min is "1h ago". Gaps
    // under a day are shown in hours, and gaps under 7 days in days. Eight days or more falls back
    // to the plain date as dd/MM/yyyy.
    void timeText_data() {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("text");
        // Now is 13 March 2025, 12:00 local time.
        QTest::newRow("absent") << ""
                                << "";
        QTest::newRow("not a date") << "yesterday"
                                    << "";
        QTest::newRow("in the future") << "2025-03-13T12:30:00"
                                       << "Just now";
        QTest::newRow("59 seconds") << "2025-03-13T11:59:01"
                                    << "Just now";
        QTest::newRow("1 minute") << "2025-03-13T11:59:00"
                                  << "1m ago";
        // A space in place of the T separator must still parse. 11:00:30 is 59 min 30 s before
        // noon, which floors to 59 minutes.
        QTest::newRow("59 minutes") << "2025-03-13 11:00:30"
                                    << "59m ago";
        QTest::newRow("90 minutes") << "2025-03-13T10:30:00"
                                    << "1h ago";
        // One second short of 24 hours still counts as hours, so this shows 23h and not 1d.
        QTest::newRow("23 hours") << "2025-03-12T12:00:01"
                                  << "23h ago";
        // A fractional seconds part, here six digits, must parse.
        QTest::newRow("6 days") << "2025-03-07T12:00:00.000000"
                                << "6d ago";
        QTest::newRow("8 days") << "2025-03-05T09:00:00"
                                << "05/03/2025";
        // A bare date with no time must parse. It is far past the relative window, so it shows as
        // a date.
        QTest::newRow("a year") << "2024-01-02"
                                << "02/01/2024";
    }
    void timeText() {
        QFETCH(QString, createdAt);
        QFETCH(QString, text);
        // The clock is built in local time, so the data rows above can be written as local
        // wall-clock times with no zone suffix.
        ManualClock clock(QDateTime(QDate(2025, 3, 13), QTime(12, 0), Qt::LocalTime));
        QCOMPARE(NotificationEntry::whenText(createdAt, clock.now()), text);
    }

    // A timestamp ending in Z is converted to local time before the date is printed, so near
    // midnight the shown day can differ from the UTC day.
    void timeTextOfAZonedDateIsReadInLocalTime() {
        ManualClock clock(QDateTime(QDate(2025, 3, 13), QTime(12, 0), Qt::UTC));
        // Qt::ISODate on a UTC QDateTime appends the Z zone marker.
        const QString ninetyMinutesBefore = clock.now().toUTC().addSecs(-90 * 60).toString(Qt::ISODate); // "...Z"
        QCOMPARE(NotificationEntry::whenText(ninetyMinutesBefore, clock.now()), QStringLiteral("1h ago"));
        // Eight days pushes the gap past the relative window, so the absolute date branch is
        // taken.
        clock.advance(std::chrono::hours(24 * 8));
        QCOMPARE(NotificationEntry::whenText(ninetyMinutesBefore, clock.now()),
                 QDateTime::fromString(ninetyMinutesBefore, Qt::ISODate).toLocalTime().toString("dd/MM/yyyy"));
    }

    void onlyWebLinksAreOpened_data() {
        QTest::addColumn<QJsonValue>("actionUrl");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << QJsonValue("https://example.com/news") << "https://example.com/news";
        QTest::newRow("http") << QJsonValue("HTTP://example.com/") << "http://example.com/";
        QTest::newRow("mail") << QJsonValue("mailto:team@example.com") << "";
        QTest::newRow("custom scheme") << QJsonValue("korvane://open/servers") << "";
        QTest::newRow("file") << QJsonValue("file:///etc/passwd") << "";
        QTest::newRow("empty") << QJsonValue("") << "";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
        QTest::newRow("not text") << QJsonValue(42) << "";
        // An unclosed IPv6 bracket leaves the URL invalid, so it is rejected even though the
        // scheme is http.
        QTest::newRow("unparsable") << QJsonValue("http://[::1") << "";
    }
    void onlyWebLinksAreOpened() {
        QFETCH(QJsonValue, actionUrl);
        QFETCH(QString, opened);
        QJsonObject entry{{"id", 1}};
        // The absent row leaves the key out of the object altogether, which is a different case
        // from an empty string value.
        if (!actionUrl.isUndefined())
            entry.insert("action_url", actionUrl);
        QCOMPARE(NotificationEntry::linkToOpen(entry).value_or(QUrl()).toString(), opened);
    }

    void modelFollowsTheHistoryAndTheReadMarks() {
        AccountWorld world;
        // The backend stamps notifications with the same manual clock as the model. This makes
        // "Just now" and the later "5m ago" deterministic.
        world.backend.service().setTimeSource([&world] { return world.clock.now(); });
        world.signUp(QStringLiteral("tina"));
        // The ftp image URL is here to show that a non-web scheme is blanked in ImageUrlRole, as
        // row 1 checks below.
        world.backend.service().pushNotification(QStringLiteral("tina"),
                                                 {{"title", "Old"}, {"body", "first"}, {"image_url", "ftp://x/y.png"}});
        // ids.first() is the id of the "New" notification, which is marked read later.
        const QList<int> ids = world.backend.service().pushNotification(
            QStringLiteral("tina"), {{"title", "New"}, {"image_url", "https://x/y.png"}});
        NotificationInbox inbox(*world.api, world.preferences, world.clock);
        NotificationListModel model(inbox, world.clock);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.rowCount(), 0);

        // Loading the history refills the model with a single reset rather than per-row inserts.
        QVERIFY(runTask(inbox.loadHistory()));

        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        // Rows are newest first, so the later push is at row 0.
        const QModelIndex newest = model.index(0);
        QCOMPARE(newest.data(NotificationListModel::TitleRole).toString(), QStringLiteral("New"));
        QCOMPARE(newest.data(NotificationListModel::BodyRole).toString(), QString());
        QCOMPARE(newest.data(NotificationListModel::ImageUrlRole).toString(), QStringLiteral("https://x/y.png"));
        QCOMPARE(newest.data(NotificationListModel::WhenRole).toString(), QStringLiteral("Just now"));
        QCOMPARE(model.index(1).data(NotificationListModel::ImageUrlRole).toString(), QString());
        QCOMPARE(model.index(1).data(NotificationListModel::BodyRole).toString(), QStringLiteral("first"));
        QVERIFY(newest.data(NotificationListModel::UnreadRole).toBool());
        QVERIFY(model.index(1).data(NotificationListModel::UnreadRole).toBool());

        // The spy is created after the load, so only changes caused by markRead are counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(runTask(inbox.markRead(ids.first())));
        // Exactly one dataChanged is expected, and only the marked row flips: the older row stays
        // unread.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!newest.data(NotificationListModel::UnreadRole).toBool());
        QVERIFY(model.index(1).data(NotificationListModel::UnreadRole).toBool());
        // WhenRole is worked out again from the clock each time it is read, so advancing 5 minutes
        // changes the text of the same index.
        world.clock.advance(std::chrono::minutes(5));
        QCOMPARE(newest.data(NotificationListModel::WhenRole).toString(), QStringLiteral("5m ago"));
    }
};

QTEST_GUILESS_MAIN(TestNotificationList)
#include "tst_notification_list.moc"
