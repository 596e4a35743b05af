/*
 * Stands in for the desktop notification facility in tests. Fields a test sets beforehand decide
 * how channel support, channel declaration, setup and showing answer. Other fields record what the
 * code under test asked for. initialize stores the click handler that click later invokes, so
 * click has no effect until initialize has run.
 */
#pragma once
// A notification facility that records what it is asked and answers as the test scripts it.

#include "platform/desktop_notifications.h"

// One displayed toast as show recorded it; the defaulted equality lets a test compare whole lists
// of toasts in one assertion.
struct RecordedToast {
    int id;
    QString title;
    QString body;
    QString payload;
    friend bool operator==(const RecordedToast&, const RecordedToast&) = default;
};

class FakeDesktopNotifications : public DesktopNotifications {
public:
    bool channelsSupported = true;
    // Returned as-is by every declareChannels call.
    std::optional<QString> channelError;
    QList<NotificationSetupResult> setupAnswers; // taken in order; the last one repeats
    // When set, show returns this text and records no toast.
    std::optional<QString> showError;

    // Replaced rather than appended on each declareChannels call, so it holds only the latest
    // declaration.
    QList<NotificationChannel> declared;
    QList<DesktopNotificationSettings> setups;
    QList<RecordedToast> toasts;
    ClickHandler onClick;

    bool supportsChannels() const override { return channelsSupported; }
    QCoro::Task<std::optional<QString>> declareChannels(QList<NotificationChannel> channels) override {
        declared = channels;
        co_return channelError;
    }
    QCoro::Task<NotificationSetupResult> initialize(DesktopNotificationSettings settings,
                                                    ClickHandler handler) override {
        setups.append(settings);
        onClick = std::move(handler);
        // With no scripted answers, every setup answers true with an empty second field.
        if (setupAnswers.isEmpty())
            co_return NotificationSetupResult{true, {}};
        // Example: with answers [A, B], the calls return A, then B, then B again, because the last
        // entry is read without being removed.
        co_return setupAnswers.size() > 1 ? setupAnswers.takeFirst() : setupAnswers.first();
    }
    QCoro::Task<std::optional<QString>> show(int id, QString title, QString body, QString payload) override {
        if (!showError)
            toasts.append({id, title, body, payload});
        co_return showError;
    }
    /// The user clicks the toast with this payload.
    void click(const QString& payload) {
        // A click before any handler was installed, or with an empty handler, is ignored.
        if (onClick)
            onClick(payload);
    }
};
