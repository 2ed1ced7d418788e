/*
 * Saves, restores and reads the system clipboard and counts its changes. Every access to the
 * clipboard's contents goes through onMainThread(), which runs the work on the thread this object
 * lives in. The change counter is atomic instead, so it can be read from another thread without a
 * hop.
 */
#include "qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace platform {

QtClipboard::QtClipboard(QObject *parent) : QObject(parent)
{
    // The signal also fires for other modes, such as the X11 mouse selection, which must not raise
    // the count.
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++m_count;
    });
}

// Work runs directly when already on the owning thread, since a blocking queued call to one's own
// thread would deadlock. From elsewhere the caller waits until that thread's event loop has run
// it.
template <class F>
auto QtClipboard::onMainThread(F work) -> decltype(work())
{
    if (QThread::currentThread() == thread())
        return work();
    if constexpr (std::is_void_v<decltype(work())>) {
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
    } else {
        // Capturing the local result by reference works because the caller stays blocked until the
        // lambda has finished. The result type must be default-constructible.
        decltype(work()) result{};
        QMetaObject::invokeMethod(this, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

ClipboardSnapshot QtClipboard::snapshot()
{
    return onMainThread([] {
        ClipboardSnapshot snapshot;
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data)
            return snapshot;
        for (const QString &format : data->formats()) {
            // Only MIME types: X11's own targets (TARGETS, MULTIPLE, UTF8_STRING...) are either
            // bookkeeping or the same text again, which Qt offers anew for text/plain. Qt's own image
            // type stands for the image formats that are there anyway; put back, it would make Qt offer
            // conversions to every image format it can write.
            if (!format.contains(QLatin1Char('/')) || format == QLatin1String("application/x-qt-image"))
                continue;
            // The bytes are copied out now, as the clipboard's data object does not outlast a
            // change of contents.
            const QByteArray bytes = data->data(format);
            if (!bytes.isEmpty())
                snapshot.formats.emplace_back(format, bytes);
        }
        return snapshot;
    });
}

void QtClipboard::restore(const ClipboardSnapshot &snapshot)
{
    onMainThread([&snapshot] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // A snapshot without formats clears the clipboard, including when snapshot() had skipped
        // every format it found.
        if (snapshot.formats.empty()) {
            clipboard->clear(QClipboard::Clipboard);
            return;
        }
        auto *data = new QMimeData;
        for (const auto &[format, bytes] : snapshot.formats)
            data->setData(format, bytes);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        clipboard->setMimeData(data, QClipboard::Clipboard);
    });
}

void QtClipboard::setText(const QString &text)
{
    onMainThread([&text] { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); });
}

std::optional<QString> QtClipboard::text()
{
    return onMainThread([]() -> std::optional<QString> {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        // No text at all gives nullopt, which stays distinct from text that is an empty string.
        if (!data || !data->hasText())
            return std::nullopt;
        return data->text();
    });
}

QStringList QtClipboard::formats()
{
    return onMainThread([] {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        return data ? data->formats() : QStringList();
    });
}

} // namespace platform
