#pragma once
// The first screen: the brand on the accent background while the service's web addresses are fetched. Two
// seconds after it first shows it asks for the data-collection consent when it is missing, then replaces
// itself with the sign-in screen, the PIN screen or the main screen, once. After a refused consent it stays,
// and asks no more in this run.

#include <QCoroTask>
#include <QWidget>

#include <chrono>

class DesktopSplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds navigationDelay{2000};
    /// Where a signed-out user goes; the sign-in screen registers itself under this name.
    static inline const QString loginRoute = QStringLiteral("/login");

    explicit DesktopSplashScreen(QWidget* parent = nullptr);
    ~DesktopSplashScreen() override;

    bool hasNavigated() const { return m_navigated; }

    /// Copies the four web addresses of "api/app-settings" into the preferences; on any failure they stay.
    QCoro::Task<> getSettingsData();
    QCoro::Task<> navigateAfterDelay();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isStillShown() const;
    void goTo(QWidget* page);
    QWidget* nextScreen() const;

    bool m_started = false;
    bool m_navigated = false;
};
