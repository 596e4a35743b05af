// The PIN pages: the lock's attempt limit and duress response, the setup pages' acknowledgement and refusals,
// and the change pages' steps.
#include "view/account_pages_world.h"

#include "view/screens/auth/login_screen.h"
#include "view/screens/pin/change_pin_screen.h"
#include "view/screens/pin/change_pin_selection_screen.h"
#include "view/screens/pin/pin_login_screen.h"
#include "view/screens/pin/pin_routes.h"
#include "view/screens/pin/pin_setup_screen.h"
#include "view/widgets/acknowledge_check.h"
#include "platform/pin_hasher.h"

#include <QAbstractButton>
#include <QCheckBox>

namespace {
// The two PINs differ so a page can tell which was typed; 000000, 111111, 222222 and 333333 are
// used below as PINs that are neither.
const QString appPin = QStringLiteral("123456");
const QString duressPin = QStringLiteral("654321");
// The request log and faults for this endpoint show whether a PIN entry tried to delete the
// account.
const QString deleteTarget = QStringLiteral("api/user/delete-account");

struct PinWorld : AccountPagesWorld {
    // The bearer token from sign-up, kept here so a test can still call the backend with it after
    // the client has dropped it.
    QString token;
    /// A signed-in account with both PINs set on the backend; the client has no hash of them yet.
    void signUpWithPins(const QString& userName) {
        signUp(userName);
        token = preferences().readText(PrefKey::bearerToken);
        // Both PINs are set straight on the backend with the user's token, bypassing the client,
        // and each call must answer 200.
        QCOMPARE(backend.call("POST", QStringLiteral("api/user/pin/set"), {{"pin", appPin}}, token).status, 200);
        QCOMPARE(
            backend.call("POST", QStringLiteral("api/user/pin/set-duress"), {{"duress_pin", duressPin}}, token).status,
            200);
        // The client-side flags a set PIN implies; the lock-out test checks that isPinSet and the
        // consent flag are removed again.
        preferences().write(PrefKey::isPinSet, true);
        preferences().write(PrefKey::isPinEnabled, true);
        preferences().write(PrefKey::vpnDataConsentGiven, true);
    }
    // Replaces the stack with one blank page, then puts the lock on top as a dialog route, so an
    // unlock leaves depth 1; the cast yields null if the route is not a PinLoginScreen.
    PinLoginScreen* openLock(PinLockMode mode) {
        navigator->replaceAll(new QWidget);
        QWidget* lock = PinRoutes::pinLock(mode);
        navigator->pushDialogRoute(lock, {});
        show();
        return qobject_cast<PinLoginScreen*>(lock);
    }
    void tickAcknowledgement() { child<AcknowledgeCheck>(QString())->setChecked(true); }
};
} // namespace

class TestPinPages : public QObject {
    Q_OBJECT
private slots:
    // Every wrong PIN short of the limit counts up and reports how many remain; the entry that
    // reaches the limit signs the user out.
    void wrongPinsCountDownToALockOut() {
        PinWorld world;
        world.signUpWithPins(QStringLiteral("forgetful"));
        QPointer<PinLoginScreen> lock = world.openLock(PinLockMode::lock);
        // Showing the lock sets skipPinCheck at once, before any PIN is typed.
        QCOMPARE(world.preferences().boolValue(PrefKey::skipPinCheck), std::optional<bool>(true));
        // Each miss reports maxAttempts minus the count; with 9 remaining after one miss
        // elsewhere, the limit is ten and the last message here says 1.
        for (int attempt = 1; attempt < PinLoginScreen::maxAttempts; ++attempt) {
            world.enterPin(QStringLiteral("000000"));
            QTRY_COMPARE(lock->wrongAttempts(), attempt);
            QCOMPARE(world.snackTitle(), QStringLiteral("Incorrect PIN"));
            QCOMPARE(
                world.snackMessage(),
                QStringLiteral("Please try again. %1 attempts remaining.").arg(PinLoginScreen::maxAttempts - attempt));
        }
        // The limit is reached: the login screen replaces the whole stack and the token, PIN flag
        // and consent are wiped.
        world.enterPin(QStringLiteral("000000"));
        QTRY_COMPARE(world.topName(), QStringLiteral("loginScreen"));
        QCOMPARE(world.snackTitle(), QStringLiteral("Locked Out"));
        QCOMPARE(world.snackMessage(), QStringLiteral("Maximum PIN attempts exceeded. Please log in again."));
        QVERIFY(!world.preferences().contains(PrefKey::bearerToken));
        QVERIFY(!world.preferences().contains(PrefKey::isPinSet));
        QVERIFY(!world.preferences().contains(PrefKey::vpnDataConsentGiven));
        QCOMPARE(world.navigator->depth(), 1);

        // A new showing counts from zero again.
        world.signUpWithPins(QStringLiteral("forgetful2"));
        // A freshly shown lock starts its own count at zero rather than carrying the lock-out
        // over.
        QPointer<PinLoginScreen> again = world.openLock(PinLockMode::lock);
        QCOMPARE(again->wrongAttempts(), 0);
    }

    // The duress PIN at the gate deletes the account on the backend and wipes every local trace,
    // sending the user to log in.
    void theDuressPinWipesTheAccount() {
        PinWorld world;
        world.signUpWithPins(QStringLiteral("coerced"));
        world.openLock(PinLockMode::gate);
        world.enterPin(duressPin);
        QTRY_COMPARE(world.topName(), QStringLiteral("loginScreen"));
        QCOMPARE(world.snackTitle(), QStringLiteral("Account Deleted"));
        QCOMPARE(world.snackMessage(), QStringLiteral("Your account has been permanently deleted."));
        // The delete request carries the duress PIN itself in its body.
        QCOMPARE(world.lastBodyTo(deleteTarget).value("duress_pin").toString(), duressPin);
        // Nothing of the account is left: the store is empty and the backend no longer knows the token.
        QVERIFY(!world.preferences().contains(PrefKey::bearerToken));
        QVERIFY(!world.preferences().contains(PrefKey::cachedUser));
        QVERIFY(!world.preferences().contains(PrefKey::pinHashLocal));
        QVERIFY(!world.preferences().contains(PrefKey::duressPinHashLocal));
        QVERIFY(!world.account().currentUser());
        // A 401 for the saved token proves the account is gone on the backend too, not only on
        // this machine.
        QCOMPARE(world.backend.call("GET", QStringLiteral("api/user"), {}, world.token).status, 401);
        QCOMPARE(world.navigator->depth(), 1);
    }

    // If the delete request fails, the duress entry counts as one wrong PIN: the token stays and
    // the lock stays on top.
    void aFailedDeletionCountsAsAWrongPin() {
        PinWorld world;
        world.signUpWithPins(QStringLiteral("offline"));
        // Every call to the delete endpoint answers 500 from here on.
        world.backend.service().setFault(deleteTarget, demo::Fault::answer(500, R"({"message":"down"})"));
        QPointer<PinLoginScreen> lock = world.openLock(PinLockMode::lock);
        world.enterPin(duressPin);
        QTRY_COMPARE(lock->wrongAttempts(), 1);
        QCOMPARE(world.snackMessage(), QStringLiteral("Please try again. 9 attempts remaining."));
        QVERIFY(!world.preferences().readText(PrefKey::bearerToken).isEmpty());
        QCOMPARE(world.top(), lock.data());
    }

    // The app PIN closes the lock, stores a local hash of it and keeps skipPinCheck true until the
    // test clock has been advanced 3000 ms, the flip seen between 2999 and 3000.
    void theRightPinUncoversTheWindowAndLiftsTheSkipLater() {
        PinWorld world;
        world.signUpWithPins(QStringLiteral("owner"));
        QPointer<PinLoginScreen> lock = world.openLock(PinLockMode::lock);
        world.enterPin(appPin);
        // The lock may already be deleted after closing, hence the guarded pointer check first.
        QTRY_VERIFY(!lock || !lock->isOnStack());
        QCOMPARE(world.navigator->depth(), 1);
        // The stored text is checked through the system hasher's verify, not compared with the
        // PIN.
        QVERIFY(makeSystemPinHasher()->verify(appPin, world.preferences().readText(PrefKey::pinHashLocal)));
        world.clock->advance(Millis(2999));
        QCOMPARE(world.preferences().boolValue(PrefKey::skipPinCheck), std::optional<bool>(true));
        world.clock->advance(Millis(1));
        QCOMPARE(world.preferences().boolValue(PrefKey::skipPinCheck), std::optional<bool>(false));
    }

    // Setup takes the PIN twice: the second entry is refused until the box is ticked, a mismatch
    // restarts from the first step and unticks the box, and nothing reaches the backend.
    void setupNeedsTheAcknowledgementAndTheSamePinTwice() {
        PinWorld world;
        world.signUp(QStringLiteral("newcomer"));
        auto* page = world.open<PinSetupScreen>(PinRoutes::pinSetup(std::nullopt));
        world.enterPin(appPin);
        QVERIFY(page->isConfirmStep());
        world.enterPin(appPin);
        QCOMPARE(world.snackTitle(), QStringLiteral("Acknowledgment Required"));
        QVERIFY(page->isConfirmStep()); // the first entry is kept
        page->acknowledgement()->setChecked(true);
        // The box is ticked now, so this different second PIN fails as a mismatch rather than for
        // the acknowledgement.
        world.enterPin(QStringLiteral("111111"));
        QCOMPARE(world.snackTitle(), QStringLiteral("PIN Mismatch"));
        QVERIFY(!page->isConfirmStep());
        QVERIFY(!page->acknowledgement()->isChecked());
        // Back from the confirm step starts over; from the first step it closes the page.
        world.enterPin(appPin);
        // From the confirm step, back returns to the first step rather than closing the page.
        world.child<QAbstractButton>(QStringLiteral("backButton"))->click();
        QVERIFY(!page->isConfirmStep());
        QVERIFY(world.requestsTo(QStringLiteral("api/user/pin/set")).isEmpty());
    }

    void theAppPinIsRefusedAsDuressPin_data() {
        QTest::addColumn<bool>("changePage");
        QTest::newRow("setup") << false;
        QTest::newRow("change") << true;
    }
    // The setup and change duress pages both refuse the app PIN as duress PIN, with no new
    // set-duress request.
    void theAppPinIsRefusedAsDuressPin() {
        QFETCH(bool, changePage);
        PinWorld world;
        world.signUpWithPins(QStringLiteral("careful"));
        // Sign-up already sent one set-duress request; counting first leaves only requests from
        // the page for the final check.
        const qsizetype setBefore = world.requestsTo(QStringLiteral("api/user/pin/set-duress")).size();
        if (changePage) {
            // The app PIN moves the change page to step 1; the same PIN then given twice as new
            // duress PIN, box ticked, is refused and the page stays at step 1.
            auto* page = world.open<ChangeDuressPinScreen>(PinRoutes::changeDuressPin());
            world.enterPin(appPin);
            QTRY_COMPARE(page->step(), 1);
            world.enterPin(appPin);
            page->acknowledgement()->setChecked(true);
            world.enterPin(appPin);
            QTRY_COMPARE(page->step(), 1);
        } else {
            // On the setup page the refusal sends the page back from the confirm step.
            auto* page = world.open<DuressPinSetupScreen>(PinRoutes::duressPinSetup(std::nullopt));
            world.enterPin(appPin);
            page->acknowledgement()->setChecked(true);
            world.enterPin(appPin);
            QTRY_VERIFY(!page->isConfirmStep());
        }
        QCOMPARE(world.snackTitle(), QStringLiteral("Invalid Duress PIN"));
        QCOMPARE(world.requestsTo(QStringLiteral("api/user/pin/set-duress")).size(), setBefore);
    }

    void changingThePinRefusesTheDuressPinAndKeepsTheCurrentOne() {
        PinWorld world;
        world.signUpWithPins(QStringLiteral("changer"));
        auto* page = world.open<ChangePinScreen>(PinRoutes::changePin());
        // Typed as the current PIN here, the duress PIN only brings a message: the page stays at
        // step 0 and, unlike on the lock, nothing is deleted.
        world.enterPin(duressPin);
        QTRY_COMPARE(world.snackMessage(), QStringLiteral("Enter your main app PIN, not Duress PIN."));
        QCOMPARE(page->step(), 0);
        QVERIFY(world.requestsTo(deleteTarget).isEmpty());
        world.enterPin(appPin);
        QTRY_COMPARE(page->step(), 1);
        world.enterPin(QStringLiteral("222222"));
        QCOMPARE(page->step(), 2);
        // Back to step 1 drops the new PIN but keeps the verified current one.
        QTest::keyClick(world.child(QStringLiteral("pinField")), Qt::Key_Escape);
        QCOMPARE(page->step(), 1);
        world.enterPin(QStringLiteral("333333"));
        page->acknowledgement()->setChecked(true);
        // Guarded pointer, as the page closes and may be deleted once the change succeeds.
        QPointer<ChangePinScreen> shown = page;
        world.enterPin(QStringLiteral("333333"));
        QTRY_VERIFY(!shown || !shown->isOnStack());
        QCOMPARE(world.snackTitle(), QStringLiteral("Success"));
        // The change request pairs the verified app PIN with 333333, not the dropped 222222.
        const QJsonObject body = world.lastBodyTo(QStringLiteral("api/user/pin/change"));
        QCOMPARE(body.value("old_pin").toString(), appPin);
        QCOMPARE(body.value("new_pin").toString(), QStringLiteral("333333"));
    }

    // With no PIN set, the change choice page removes itself as soon as it is shown and tells the
    // user why.
    void withoutAPinTheChangeChoiceCloses() {
        PinWorld world;
        world.signUp(QStringLiteral("nopin"));
        world.navigator->replaceAll(new QWidget);
        QPointer<QWidget> choice = PinRoutes::changePinSelection();
        world.navigator->push(choice);
        world.show();
        QTRY_VERIFY(!choice || !qobject_cast<ChangePinSelectionScreen*>(choice.data())->isOnStack());
        QCOMPARE(world.snackTitle(), QStringLiteral("No PIN Set"));
    }
};

QTEST_MAIN(TestPinPages)
#include "tst_pin_pages.moc"
