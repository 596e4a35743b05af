#pragma once
// What the interface tests share: a client context over a manual clock with a preference store in a temporary
// folder, made current for the process, and animations switched off so every change is complete when asked for.

#include "controller/app_context.h"
#include "fake_platform.h"
#include "manual_clock.h"
#include "view/transition/animation_policy.h"

#include <QTemporaryDir>

#include <memory>

struct UiWorld {
    QTemporaryDir folder;
    AppContext context;
    ManualClock* clock = nullptr;

    UiWorld() {
        Animations::setEnabled(false);
        auto services = std::make_unique<PlatformServices>();
        auto manual = std::make_unique<ManualClock>();
        clock = manual.get();
        services->clock = std::move(manual);
        services->protection = std::make_unique<FakeDataProtection>();
        context.services = std::move(services);
        context.preferences = std::make_unique<PreferenceStore>(folder.filePath(QStringLiteral("preferences.json")),
                                                                *context.services->protection);
        context.preferences->open();
        AppContext::setCurrent(&context);
    }
    ~UiWorld() { AppContext::setCurrent(nullptr); }

    PreferenceStore& preferences() { return *context.preferences; }
};
