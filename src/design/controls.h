#pragma once

#include "design/controlaccessibility.h"
#include "design/motion.h"
#include "model/appearance.h"
#include "model/language.h"

#include <QAccessible>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

namespace design {

/// The shared shape of the selection controls: a `Palette::ground` track with a `Palette::line` border holding a
/// row of items, the chosen one on a `Palette::surface` tile. The caller owns the selection: a click on an item
/// (also the one already chosen) emits `itemClicked` and selects it; `setSelectedIndex` draws the caller's change.
/// An index outside the items selects nothing. Tab reaches the control; the arrow keys click the item beside the
/// chosen one, and Space or Return the chosen one.
class TrackControl : public QWidget, public DrawnChoices {
    Q_OBJECT
public:
    int selectedIndex() const override { return m_selected; }
    /// Selects without a click; `animated` glides the tile as a click would.
    void setSelectedIndex(int index, bool animated = false);
    int count() const override { return int(m_itemWidths.size()); }
    /// The rectangle of item `index`, tile included, in widget coordinates.
    QRectF itemRect(int index) const override;
    /// Where the tile is drawn now (empty when nothing is selected).
    QRectF thumbRect() const;
    bool isGliding() const { return m_thumbX.isMoving() || m_thumbWidth.isMoving(); }
    /// The tooltip of item `index`; empty for none.
    virtual QString toolTipFor(int index) const;
    /// What assistive technologies call item `index`: its tooltip unless the item shows a title.
    QString accessibleNameFor(int index) const override { return toolTipFor(index); }
    QAccessible::Role itemRole() const override { return QAccessible::RadioButton; }
    /// Acts as a click on item `index`: selects it and emits `itemClicked`.
    void clickItem(int index) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void itemClicked(int index);

protected:
    struct Metrics {
        qreal padding;
        qreal spacing;
        qreal trackRadius;
        qreal thumbRadius;
        bool thumbShadow;
        bool glide;          // false: the tile appears at once under the new item (pickers)
        bool shareWidth;     // true: the items share the width the control is given
        Spring spring;
    };
    TrackControl(const Metrics &metrics, QWidget *parent);
    /// Sets the items' natural widths and their common height (tile included); call whenever they change.
    void setItemSizes(const QList<qreal> &widths, qreal height);
    /// How far item `index` is covered by the tile, 0 to 1: the tile's colour and weight follow it mid-glide.
    qreal coverage(int index) const;
    virtual void paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected) = 0;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    int itemAt(const QPointF &point) const;
    void placeThumb(bool animated);

    Metrics m_metrics;
    QList<qreal> m_itemWidths;
    qreal m_itemHeight = 0;
    int m_selected = -1;
    SpringValue m_thumbX{0, 0.01};
    SpringValue m_thumbWidth{0, 0.01};
};

/// A row of tabs, each a symbol and a title, over which one raised thumb glides to the chosen tab.
class SectionSwitcher : public TrackControl {
    Q_OBJECT
public:
    struct Item {
        QString title;
        QString symbol;
    };
    explicit SectionSwitcher(const QList<Item> &items, int selection = 0, QWidget *parent = nullptr);
    QString accessibleNameFor(int index) const override { return m_items[index].title; }
    QAccessible::Role itemRole() const override { return QAccessible::PageTab; }

protected:
    void paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected) override;

private:
    QList<Item> m_items;
};

/// A segmented control over a few values, each with a title; the segments share the control's width.
/// `activated` reports every click, also on the segment already chosen; a value matching no option selects none.
class Segmented : public TrackControl {
    Q_OBJECT
public:
    using Option = QPair<QVariant, QString>;
    explicit Segmented(const QList<Option> &options, const QVariant &selection = QVariant(), bool compact = false,
                       QWidget *parent = nullptr);
    QVariant selection() const;
    void setSelection(const QVariant &value, bool animated = false);
    QString accessibleNameFor(int index) const override { return m_options[index].second; }

signals:
    void activated(const QVariant &value);

protected:
    void paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected) override;

private:
    QList<Option> m_options;
};

/// Three small icon buttons choosing the interface language: Vietnamese, English, system.
class LanguagePicker : public TrackControl {
    Q_OBJECT
public:
    explicit LanguagePicker(Language::Value value, QWidget *parent = nullptr);
    Language::Value value() const;
    void setValue(Language::Value value);
    QString toolTipFor(int index) const override;

signals:
    /// A click chose `value`; storing it and resolving the language again is the caller's task.
    void activated(Language::Value value);

protected:
    void paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected) override;
};

/// Three small icon buttons choosing the appearance: light, dark, system.
class AppearancePicker : public TrackControl {
    Q_OBJECT
public:
    explicit AppearancePicker(Appearance::Value value, QWidget *parent = nullptr);
    Appearance::Value value() const;
    void setValue(Appearance::Value value);
    QString toolTipFor(int index) const override;

signals:
    /// A click chose `value`; storing and applying it is the caller's task (`AppearanceController::setCurrent`).
    void activated(Appearance::Value value);

protected:
    void paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected) override;
};

} // namespace design
