#pragma once
// A URL launcher that records the addresses it is asked to open instead of opening them.

#include "platform/url_launcher.h"

#include <QList>

class RecordingUrlLauncher : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
};
