/*
 * Shows a flag picture from FlagCache. When its bytes are already there, the picture is shown at
 * once; otherwise a CachedFlagWidget polls the cache once it is first shown. The widget swaps a
 * single child in its layout between a loading view, the decoded picture and a fallback. Where no
 * builder is given, it uses empty fixed-size boxes so the layout keeps its size.
 */
#include "view/widgets/flag_cache_widget.h"

#include "core/clock.h"
#include "service/flag_cache.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The picture at the given size, or nothing when the bytes do not decode.
QWidget* pictureFor(const QByteArray& bytes, QSize size) {
    QPixmap pixmap;
    if (!pixmap.loadFromData(bytes))
        return nullptr;
    auto* label = new QLabel;
    label->setPixmap(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setFixedSize(size);
    return label;
}

QWidget* emptyBox(QSize size) {
    auto* box = new QWidget;
    box->setFixedSize(size);
    return box;
}
} // namespace

CachedFlagWidget::CachedFlagWidget(FlagCache& cache, Clock& clock, QString url, QSize size, Builder fallback,
                                   Builder loading, QWidget* parent)
    : QWidget(parent), m_cache(cache), m_clock(clock), m_url(std::move(url)), m_size(size),
      m_fallback(std::move(fallback)), m_loading(std::move(loading)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Drawing once at construction puts the loading view, or an empty box, in place before any
    // polling starts.
    redraw();
}

void CachedFlagWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Polling starts only on the first show. Later shows start nothing, and neither does a widget
    // that already has bytes or has given up.
    if (m_waiting || !m_bytes.isEmpty() || m_failed)
        return;
    m_waiting = true;
    waitForFlag();
}

QCoro::Task<> CachedFlagWidget::waitForFlag() {
    // The coroutine lives across each sleep, so the guard is checked after every sleep in case the
    // widget was deleted in the meantime.
    QPointer<CachedFlagWidget> self(this);
    // There are 32 looks 250 ms apart and the first is immediate, giving roughly 8 seconds before
    // the fallback is shown.
    for (int look = 0; look < maxLooks; ++look) {
        if (const auto bytes = m_cache.cachedBytes(m_url)) {
            m_bytes = *bytes;
            redraw();
            co_return;
        }
        co_await m_clock.sleep(Millis(lookIntervalMs));
        if (!self)
            co_return;
    }
    m_failed = true;
    redraw();
}

void CachedFlagWidget::redraw() {
    QWidget* content = nullptr;
    if (!m_bytes.isEmpty()) {
        content = pictureFor(m_bytes, m_size);
        // Bytes that fail to decode count as Fallback, just as a timeout does.
        m_showing = content ? Showing::Picture : Showing::Fallback;
        if (!content && m_fallback)
            content = m_fallback();
    } else if (m_failed) {
        m_showing = Showing::Fallback;
        content = m_fallback ? m_fallback() : nullptr;
    } else {
        m_showing = Showing::Loading;
        content = m_loading ? m_loading() : nullptr;
    }
    setContent(content ? content : emptyBox(m_size));
}

void CachedFlagWidget::setContent(QWidget* content) {
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    layout()->addWidget(content);
}

QWidget* cachedFlagImage(FlagCache& cache, Clock& clock, const QString& url, CachedFlagWidget::Builder fallback,
                         QSize size, CachedFlagWidget::Builder loading) {
    // A cache hit returns a plain label with no polling. Bytes that do not decode give the
    // fallback, or an empty box of the requested size.
    if (const auto bytes = cache.cachedBytes(url)) {
        if (QWidget* picture = pictureFor(*bytes, size))
            return picture;
        return fallback ? fallback() : emptyBox(size);
    }
    // The download is requested before the widget is made; the widget then only watches the cache.
    cache.ensureFlagCached(url);
    return new CachedFlagWidget(cache, clock, url, size, std::move(fallback), std::move(loading));
}
