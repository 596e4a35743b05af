#pragma once
// Display elements for a flag picture from the FlagCache. CachedFlagWidget waits (up to about 8 seconds) for a
// download someone else started, then shows the picture or gives up and shows the fallback.

#include <QCoroTask>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class Clock;
class FlagCache;

class CachedFlagWidget : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;
    enum class Showing { Loading, Picture, Fallback };

    static constexpr int maxLooks = 32;
    static constexpr int lookIntervalMs = 250;

    CachedFlagWidget(FlagCache& cache, Clock& clock, QString url, QSize size, Builder fallback, Builder loading = {},
                     QWidget* parent = nullptr);

    Showing showing() const { return m_showing; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> waitForFlag();
    void redraw();
    void setContent(QWidget* content);

    FlagCache& m_cache;
    Clock& m_clock;
    QString m_url;
    QSize m_size;
    Builder m_fallback;
    Builder m_loading;
    QByteArray m_bytes;
    bool m_failed = false;
    bool m_waiting = false;
    Showing m_showing = Showing::Loading;
    QWidget* m_content = nullptr;
};

/// The cached picture when its bytes are in memory, else a CachedFlagWidget waiting for the download this call
/// starts. `fallback` stands in when no picture can be had.
QWidget* cachedFlagImage(FlagCache& cache, Clock& clock, const QString& url, CachedFlagWidget::Builder fallback,
                         QSize size, CachedFlagWidget::Builder loading = {});
