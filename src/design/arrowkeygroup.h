#pragma once

#include <QObject>

class QWidget;

namespace design {

/// Makes the rows of a list or the cards of a grid one Tab stop, however many there are. The members are the
/// host's shown children that are `ChoiceWidget`s, in the order they were made. Tab reaches the chosen member,
/// else the first; the arrow keys move the focus inside, by the grid's rows of `columns`, and press the member
/// they reach (the choice follows the focus, as in a list box or a group of radio buttons). Lives as a child of
/// the host.
class ArrowKeyGroup : public QObject {
    Q_OBJECT
public:
    ArrowKeyGroup(QWidget *host, int columns);

    /// The group of `host`, if it has one.
    static ArrowKeyGroup *of(const QWidget *host);

    /// Makes the chosen member the Tab stop again; a member calls it when it is chosen or left.
    void placeTabStop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> members() const;
    void schedulePlacing();
    void moveFrom(QWidget *member, int key);
    void makeTabStop(QWidget *stop);

    QWidget *m_host;
    int m_columns;
    bool m_placing = false;
};

} // namespace design
