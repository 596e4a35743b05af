#pragma once
// The first screen: the brand on the splash background while the service's web addresses are fetched. Two
// seconds after it first shows it asks for the data-collection consent when it is missing, then replaces
// itself with the sign-in screen, the PIN screen or the main screen, once. After a refused consent it stays,
// with the spinner stopped and a line saying why, and asks no more in this run.

#include "view/screens/desktop/splash_brand.h"

#include <QCoroTask>

#include <chrono>

class AppSettingsController;
class Clock;
class ConsentPrompt;
class PreferenceStore;
class QLabel;

class DesktopSplashScreen : public SplashBrand {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds navigationDelay{2000};
    /// The line after a refused consent: this wide at most, and this far from the window's sides.
    static constexpr int refusedLineWidth = 520;
    static constexpr int refusedLineMargin = 24;

    DesktopSplashScreen(AppSettingsController& settings, PreferenceStore& preferences, Clock& clock,
                        ConsentPrompt& consent, QWidget* parent = nullptr);
    ~DesktopSplashScreen() override;

    bool hasNavigated() const { return m_navigated; }

    QCoro::Task<> navigateAfterDelay();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isStillShown() const;
    void goTo(QWidget* page);
    QWidget* nextScreen() const;
    void showConsentRefused();
    void fitRefusedLine();

    AppSettingsController& m_settings;
    PreferenceStore& m_preferences;
    Clock& m_clock;
    ConsentPrompt& m_consent;
    QLabel* m_refusedLine;
    bool m_started = false;
    bool m_navigated = false;
};
