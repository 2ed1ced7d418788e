#pragma once

#include "presentation/hudmodel.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace presentation {

class HUDBadge;
class HUDState;

/// Draws the HUD's current model as a card: badge and title, subtitle, the streaming box, label-value rows
/// and the action line, and moves the card in and out as the state's `shown` changes. The card sits
/// `margin` inside the widget, which leaves room for its shadow. Main thread.
class HUDView final : public QWidget {
    Q_OBJECT

public:
    explicit HUDView(HUDState &state, QWidget *parent = nullptr);

    static constexpr int cardWidth = 320;
    static constexpr int margin = 18;
    static constexpr int streamingHeight = 76;

    QSize sizeHint() const override;

signals:
    /// A click anywhere on the card's area.
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildRows(const QList<QPair<QString, QString>> &rows);
    void animateShown(bool shown);
    QColor toneColor() const;

    HUDState &m_state;
    HUDBadge *m_badge;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_streamingBox;
    QLabel *m_streaming;
    QWidget *m_divider;
    QWidget *m_rowsBlock;
    QVBoxLayout *m_rowsLayout;
    QLabel *m_action;
    QList<QPair<QString, QString>> m_shownRows;
    QImage m_shadow;
    QSize m_shadowFor;
};

} // namespace presentation
