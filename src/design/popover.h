#pragma once

#include <QPointer>
#include <QWidget>

namespace design {

/// A card that opens below a button and closes on a click outside it or Escape, on a `Palette::surface` fill
/// with a `Palette::line` border. It owns its content and is deleted, content and all, when it closes, so
/// every opening shows fresh content.
class Popover : public QWidget {
    Q_OBJECT
public:
    /// Opens `content` below `anchor` (above it when only there it stays inside the anchor's window), kept on the
    /// anchor's screen; takes ownership of `content`.
    static Popover *open(QWidget *anchor, QWidget *content);
    QWidget *content() const { return m_content; }
    /// Takes the size of content that changed and is placed again by its anchor, as when it opened.
    void refit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Popover(QWidget *anchor, QWidget *content);
    void place();

    QWidget *m_content;
};

} // namespace design
