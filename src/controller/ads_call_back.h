#pragma once
// Ads state that HomeController looks up when it is built. This client shows no ads, so the four flags are
// false for the whole run; they exist so that screens can read them like the other controller state.

#include <QObject>

class AdsCallBack : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBannerLoaded READ isBannerLoaded CONSTANT)
    Q_PROPERTY(bool isInterstitialLoaded READ isInterstitialLoaded CONSTANT)
    Q_PROPERTY(bool isRewardedLoaded READ isRewardedLoaded CONSTANT)
    Q_PROPERTY(bool isAdShowing READ isAdShowing CONSTANT)

public:
    using QObject::QObject;

    bool isBannerLoaded() const { return false; }
    bool isInterstitialLoaded() const { return false; }
    bool isRewardedLoaded() const { return false; }
    bool isAdShowing() const { return false; }
};
