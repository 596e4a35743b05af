// The notification inbox against the demo service: polling, history, desktop display and read marks.
#include "controller/account_world.h"
#include "coro_test.h"

#include "service/desktop_notifier.h"
#include "service/notification_inbox.h"

#include <QRandomGenerator>

namespace {

// The arguments of one show() call. The defaulted equality lets QCOMPARE check lists of them.
struct Shown {
    int id;
    QString title;
    QString body;
    QString payload;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// Records every show() in call order and displays nothing.
class RecordingNotifier : public DesktopNotifier {
public:
    QList<Shown> shown;
    QCoro::Task<> show(int id, QString title, QString body, QString payload) override {
        shown.append({id, title, body, payload});
        co_return;
    }
};

// An id is read as an integer. A missing or non-integer id gives -1.
QList<qint64> idsOf(const QList<QJsonObject>& entries) {
    QList<qint64> ids;
    for (const QJsonObject& entry : entries)
        ids.append(entry.value("id").toInteger(-1));
    return ids;
}

// The shape of a successful list answer: the unread count and the entries inside data.
QJsonObject listAnswer(int unread, const QJsonArray& notifications) {
    return {{"status", "success"}, {"data", QJsonObject{{"unread_count", unread}, {"notifications", notifications}}}};
}

// The merge as first written, checking each id against a list: the model the inbox must still agree with.
QList<QJsonObject> listMerge(const QList<QJsonObject>& history, const QList<QJsonObject>& fetched) {
    // An entry without an id gets a default QJsonValue as its key. All id-less entries therefore
    // share one key, and only the first one is added. A text id and a numeric id never match.
    const auto keyOf = [](const QJsonObject& entry) { return entry.contains("id") ? entry.value("id") : QJsonValue(); };
    QList<QJsonValue> known;
    for (const QJsonObject& entry : history)
        known.append(keyOf(entry));
    QList<QJsonObject> added;
    for (const QJsonObject& entry : fetched) {
        if (known.contains(keyOf(entry)))
            continue;
        known.append(keyOf(entry));
        added.append(entry);
    }
    // New entries go in front, in answer order, followed by the existing history.
    return added + history;
}

// Mostly numeric ids from a range that polls revisit, now and then one as text, as a whole-valued double or none.
QJsonObject randomEntry(QRandomGenerator& random, int serial) {
    // The serial number keeps entries with the same id distinguishable, so the comparison shows
    // which copy was kept.
    QJsonObject entry{{"serial", serial}};
    // Ids are drawn from 0 to 1499, so later rounds keep revisiting ids already seen.
    const int id = random.bounded(1500);
    // Out of twenty cases, one has no id, one has a text id, one has a double id, and the other
    // seventeen have an int id.
    switch (random.bounded(20)) {
    case 0:
        break;
    case 1:
        entry.insert("id", QString::number(id));
        break;
    case 2:
        entry.insert("id", double(id));
        break;
    default:
        entry.insert("id", id);
    }
    return entry;
}

} // namespace

class TestNotificationInbox : public QObject {
    Q_OBJECT

    struct Setup {
        AccountWorld world;
        RecordingNotifier notifier;
        // The inbox is declared after world, so the api, preferences and clock it refers to
        // already exist when it is built.
        NotificationInbox inbox{*world.api, world.preferences, world.clock};
        Setup() { inbox.setDesktopNotifier(&notifier); }
        // Counts every request whose target starts with api/notifications, including read marks,
        // so a test can prove nothing was sent.
        int notificationRequests() {
            int count = 0;
            for (const demo::RecordedRequest& request : world.backend.service().requests())
                count += request.target.startsWith(QLatin1String("api/notifications")) ? 1 : 0;
            return count;
        }
        // Pushes one entry to the user's feed and returns the ids that push created.
        QList<int> push(const QString& user, const QString& title) {
            return world.backend.service().pushNotification(user, {{"title", title}, {"body", title + " body"}});
        }
    };

private slots:
    // Without a token, none of the four calls sends a request and no read mark is kept. After
    // signing up with the notification preference off, fetch still sends nothing.
    void withoutTokenOrWithPollingOffNothingIsAsked() {
        Setup s;
        QVERIFY(runTask(s.inbox.fetch()));
        QVERIFY(runTask(s.inbox.loadHistory()));
        QVERIFY(runTask(s.inbox.markRead(1)));
        QVERIFY(runTask(s.inbox.markAllRead()));
        QCOMPARE(s.notificationRequests(), 0);
        QVERIFY(s.inbox.readMarks().isEmpty());

        s.world.signUp(QStringLiteral("paul"));
        s.world.preferences.write(PrefKey::notification, false);
        QVERIFY(runTask(s.inbox.fetch()));
        QCOMPARE(s.notificationRequests(), 0);
    }

    // loadHistory fills the history newest first and sets the unread count, but shows nothing on
    // the desktop. fetch puts new entries in front and shows each one with its id as text in the
    // payload.
    void pollsMergeIntoTheHistoryAndShowEveryEntry() {
        Setup s;
        s.world.signUp(QStringLiteral("quinn"));
        const int first = s.push("quinn", "One").first();
        const int second = s.push("quinn", "Two").first();
        QVERIFY(runTask(s.inbox.loadHistory()));
        QCOMPARE(idsOf(s.inbox.history()), (QList<qint64>{second, first}));
        QCOMPARE(s.inbox.unreadCount(), 2);
        QVERIFY(s.notifier.shown.isEmpty());

        const int third = s.push("quinn", "Three").first();
        QVERIFY(runTask(s.inbox.fetch()));
        QCOMPARE(idsOf(s.inbox.history()), (QList<qint64>{third, second, first}));
        QCOMPARE(s.notifier.shown, (QList<Shown>{{third, "Three", "Three body", QString::number(third)}}));
        QCOMPARE(s.inbox.unreadCount(), 3);

        // An answer repeating known and new ids: each id enters once, in answer order; every entry is shown.
        const QJsonObject a{{"id", 900}, {"title", "A"}};
        const QJsonObject b{{"id", 901}, {"title", "B"}};
        const QJsonObject known{{"id", second}, {"title", "Changed"}, {"is_read", true}};
        // This answer is given to both fetches. The known id keeps its stored title Two, because
        // existing entries are not replaced. Eight shows are four entries times two fetches,
        // repeats included. The unread count, 7, comes from the answer itself.
        s.world.answerWith("api/notifications", 200, listAnswer(7, {a, known, b, a}));
        s.notifier.shown.clear();
        QVERIFY(runTask(s.inbox.fetch()));
        QVERIFY(runTask(s.inbox.fetch()));
        QCOMPARE(idsOf(s.inbox.history()), (QList<qint64>{900, 901, third, second, first}));
        QCOMPARE(s.inbox.history().at(3).value("title").toString(), QStringLiteral("Two"));
        QCOMPARE(s.notifier.shown.size(), 8);
        QCOMPARE(s.inbox.unreadCount(), 7);
    }

    // The fixed seed makes the twelve rounds repeatable. Each round answers with 1 to 159 random
    // entries and must match the reference merge cut to historyLimit, and the history ends full.
    void pollsAgreeWithTheListMergeUpToTheHistoryLimit() {
        Setup s;
        s.world.signIn(QStringLiteral("token"));
        QRandomGenerator random(2112);
        QList<QJsonObject> expected;
        int serial = 0;
        for (int round = 0; round < 12; ++round) {
            QList<QJsonObject> fetched;
            QJsonArray answer;
            for (int i = random.bounded(1, 160); i > 0; --i) {
                fetched.append(randomEntry(random, serial++));
                answer.append(fetched.last());
            }
            s.world.answerWith("api/notifications", 200, listAnswer(0, answer));
            QVERIFY(runTask(s.inbox.fetch()));
            // Only the first historyLimit entries are kept, which are the newest, since merges put
            // new entries in front.
            expected = listMerge(expected, fetched).mid(0, NotificationInbox::historyLimit);
            QCOMPARE(s.inbox.history(), expected);
        }
        QCOMPARE(s.inbox.history().size(), NotificationInbox::historyLimit);
    }

    void displayNeedsTitleOrBodyAndNumbersIdlessEntriesByTheClock() {
        Setup s;
        s.world.signIn(QStringLiteral("token"));
        // The third entry has no id and the fourth is not an object. Only objects enter the
        // history, giving three entries.
        s.world.answerWith("api/notifications", 200,
                           listAnswer(0, {QJsonObject{{"id", 5}, {"body", "Only body"}},
                                          QJsonObject{{"id", 6}, {"image_url", "http://x/y.png"}},
                                          QJsonObject{{"title", "No id"}}, QJsonValue(3)}));

        QVERIFY(runTask(s.inbox.fetch()));

        QCOMPARE(s.inbox.history().size(), 3);
        // An entry without an id is shown under the clock's epoch milliseconds modulo 2147483647,
        // with an empty payload; for example, 2147483650 ms gives 3. The image-only entry has no
        // title or body and is not shown.
        const int clockNumber = int(s.world.clock.epochMs() % 2147483647);
        QCOMPARE(s.notifier.shown, (QList<Shown>{{5, "", "Only body", "5"}, {clockNumber, "No id", "", ""}}));
    }

    void unreadTest_data() {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<bool>("unread");
        // Only a boolean false counts as unread. Zero, text and an absent field all count as read.
        // An id marked read locally, such as 42, counts as read whatever the entry says.
        QTest::newRow("is_read false") << QJsonObject{{"id", 1}, {"is_read", false}} << true;
        QTest::newRow("is_read true") << QJsonObject{{"id", 1}, {"is_read", true}} << false;
        QTest::newRow("is_read 0") << QJsonObject{{"id", 1}, {"is_read", 0}} << false;
        QTest::newRow("is_read text") << QJsonObject{{"id", 1}, {"is_read", "false"}} << false;
        QTest::newRow("is_read absent") << QJsonObject{{"id", 1}} << false;
        QTest::newRow("marked read here") << QJsonObject{{"id", 42}, {"is_read", false}} << false;
    }
    void unreadTest() {
        QFETCH(QJsonObject, entry);
        QFETCH(bool, unread);
        Setup s;
        s.world.signIn(QStringLiteral("token"));
        QVERIFY(runTask(s.inbox.markRead(42)));
        QCOMPARE(s.inbox.isUnread(entry), unread);
    }

    void readMarksAreMadeOnceAndTheCountStopsAtZero() {
        Setup s;
        s.world.signUp(QStringLiteral("rita"));
        const int id = s.push("rita", "Hello").first();
        QVERIFY(runTask(s.inbox.loadHistory()));
        QCOMPARE(s.inbox.unreadCount(), 1);

        // Marking the same id twice sends one request. An id the backend refuses is still recorded
        // locally, and the count never goes below zero. markAllRead also records the ids it
        // covers.
        QVERIFY(runTask(s.inbox.markRead(id)));
        QVERIFY(runTask(s.inbox.markRead(id)));
        QCOMPARE(s.world.requestsTo(QStringLiteral("api/notifications/%1/read").arg(id)).size(), 1);
        QCOMPARE(s.inbox.unreadCount(), 0);
        QVERIFY(runTask(s.inbox.markRead(id + 100))); // refused by the backend, still marked here
        QCOMPARE(s.inbox.unreadCount(), 0);
        QCOMPARE(s.inbox.readMarks(), (QSet<qint64>{id, id + 100}));

        const int later = s.push("rita", "Later").first();
        QVERIFY(runTask(s.inbox.loadHistory()));
        QCOMPARE(s.inbox.unreadCount(), 1);
        QVERIFY(runTask(s.inbox.markAllRead()));
        QCOMPARE(s.inbox.unreadCount(), 0);
        QVERIFY(s.inbox.readMarks().contains(later));
    }

    void onePollAtATime() {
        Setup s;
        s.world.signIn(QStringLiteral("token"));
        // Each poll is held for 300 ms, so the second fetch starts while the first is in flight.
        // It returns at once without sending a request.
        s.world.backend.service().setFault("api/notifications", demo::Fault::delay(300));
        TaskProbe<void> first = startTask(s.inbox.fetch());
        TaskProbe<void> second = startTask(s.inbox.fetch());
        QVERIFY(second.done());
        QTRY_VERIFY(first.done());
        QCOMPARE(s.notificationRequests(), 1);
    }

    void pollsEveryMinuteAndGivesUpAfterTwentySeconds() {
        Setup s;
        s.world.signUp(QStringLiteral("sam"));
        // start() polls once right away, then once a minute. Nothing is sent at 59 seconds; the
        // next poll goes out at 60 seconds.
        s.inbox.start();
        QTRY_COMPARE(s.notificationRequests(), 1);
        s.world.backend.service().setFault("api/notifications", demo::Fault::hangForever());
        s.world.clock.advance(std::chrono::seconds(59));
        // A short real wait lets any request that started by mistake reach the service before the
        // count is read.
        QTest::qWait(50);
        QCOMPARE(s.notificationRequests(), 1);
        s.world.clock.advance(std::chrono::seconds(1));
        QTRY_COMPARE(s.notificationRequests(), 2);
        // The hanging poll blocks the next tick only until its own limit.
        s.world.clock.advance(NotificationInbox::requestLimit);
        s.world.backend.service().clearFaults();
        s.world.clock.advance(std::chrono::seconds(40));
        QTRY_COMPARE(s.notificationRequests(), 3);
        s.inbox.stop();
        s.world.clock.advance(std::chrono::seconds(120));
        QTest::qWait(50);
        QCOMPARE(s.notificationRequests(), 3);
    }
};

QTEST_GUILESS_MAIN(TestNotificationInbox)
#include "tst_notification_inbox.moc"
