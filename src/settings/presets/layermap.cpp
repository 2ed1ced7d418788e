/*
 * Builds three rows of letter buttons and keeps their caps, tooltips and spoken descriptions in
 * line with the last inputs. setInputs() stores these and refresh() copies them to the buttons.
 * click() filters a press and passes it on through picked(); the owner then has to call
 * setInputs() for the map to show the new key. Arrow keys go to step(), which moves the focus, and
 * a button gaining the focus calls setTabStop(), so the Tab stop follows it.
 */
#include "layermap.h"

#include "design/containers.h"
#include "design/controlaccessibility.h"
#include "design/drawing.h"
#include "model/chordkeys.h"
#include "model/language.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <functional>

namespace settings {

using namespace design;

namespace {

// Gives both the key names and the geometry: the constructor makes a button for each letter, and
// step() finds neighbours by row and index. The count of three rows is also written into the loop
// and limits below.
const char *const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr int rowIndent = 11;
constexpr int keySpacing = 4;

/// One key of the map: a chrome-less button drawn as its key cap; the edited preset's own key is the chosen one.
/// The arrow keys go to `onArrow`, and taking the focus to `onFocus`.
class LayerKey : public QAbstractButton, public ChoiceWidget {
public:
    LayerKey(const QString &key, QWidget *parent)
        : QAbstractButton(parent)
        , m_cap(new Keycap(key, KeycapState::free, LayerMap::keySize, this))
    {
        setFocusPolicy(Qt::ClickFocus);
        setText(key);
        setAccessibleName(key);
        setCursor(Qt::PointingHandCursor);
        // The cap lies on top of the button, so presses have to pass through it.
        m_cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(m_cap->sizeHint());
    }
    Keycap *cap() const { return m_cap; }
    bool isChosen() const override { return m_cap->state() == KeycapState::selected; }
    QAccessible::Role choiceRole() const override { return QAccessible::RadioButton; }

    // Both are called unchecked, so they must be set before the key can receive focus or key
    // presses.
    std::function<void(int key)> onArrow;
    std::function<void()> onFocus;

protected:
    // The child cap does the drawing; QAbstractButton leaves this method pure virtual, so it must
    // still be overridden.
    void paintEvent(QPaintEvent *) override {}
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            onArrow(event->key());
            break;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent *event) override
    {
        onFocus();
        QAbstractButton::focusInEvent(event);
    }

private:
    Keycap *m_cap;
};

} // namespace

LayerMap::LayerMap(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(new Eyebrow(Language::pick(QStringLiteral("Preset key"), QStringLiteral("Phím của lệnh"))),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(new TextLabel(Language::pick(QStringLiteral("press a free key to move it"),
                                                   QStringLiteral("bấm một phím trống để đổi")),
                                    Palette::faint, uiFont(11)),
                      0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *keyboard = new QVBoxLayout;
    keyboard->setSpacing(keySpacing);
    for (int row = 0; row < 3; ++row) {
        auto *line = new QHBoxLayout;
        line->setSpacing(keySpacing);
        line->addSpacing(rowIndent * row);
        for (const QChar letter : QString::fromLatin1(rows[row])) {
            const QString key(letter);
            auto *button = new LayerKey(key, this);
            connect(button, &QAbstractButton::clicked, this, [this, key] { click(key); });
            button->onArrow = [this, key](int arrow) { step(key, arrow); };
            button->onFocus = [this, key] { setTabStop(key); };
            m_keys.insert(key, button);
            line->addWidget(button, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        keyboard->addLayout(line);
    }
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(keyboard);
    centred->addStretch(1);
    column->addLayout(centred);
    // Needs the buttons in place: it gives the map a Tab stop, Q while there is no own key, before
    // the first setInputs().
    refresh();
}

void LayerMap::setInputs(const QString &chord, const QMap<QString, QString> &assignments, const QString &ownName)
{
    const QString ownKey = ChordKeys::key(chord);
    if (m_drawn && ownKey == m_ownKey && assignments == m_assignments && ownName == m_ownName)
        return;
    m_ownKey = ownKey;
    m_assignments = assignments;
    m_ownName = ownName;
    refresh();
}

KeycapState LayerMap::stateOf(const QString &key) const
{
    // Tested first, so an own key that another preset also holds still shows as selected.
    if (key == m_ownKey)
        return KeycapState::selected;
    if (m_assignments.contains(key))
        return KeycapState::assigned;
    return KeycapState::free;
}

QString LayerMap::toolTipOf(const QString &key) const
{
    return m_assignments.value(key, Language::pick(QStringLiteral("free"), QStringLiteral("còn trống")));
}

void LayerMap::refresh()
{
    m_drawn = true;
    // A key that has the focus keeps the Tab stop. focusWidget() may be null or name a key focused
    // earlier, hence both tests; isAncestorOf() is false for null, which ends the condition before
    // the pointer is used.
    if (!isAncestorOf(focusWidget()) || !focusWidget()->hasFocus())
        setTabStop(m_keys.contains(m_ownKey) ? m_ownKey : QString(QLatin1Char(rows[0][0])));
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        auto *key = static_cast<LayerKey *>(it.value());
        // Read from the cap, so it has to be taken before setState(). Moving the own key from A to
        // F notifies just those two.
        const bool wasChosen = key->isChosen();
        key->cap()->setState(stateOf(it.key()));
        key->setToolTip(toolTipOf(it.key()));
        // The tooltip calls the edited preset's own key free (free to keep); read aloud, it is the preset's.
        key->setAccessibleDescription(it.key() == m_ownKey && !m_ownName.isEmpty() ? m_ownName : key->toolTip());
        if (key->isChosen() != wasChosen)
            notifyChosenChanged(*key);
    }
}

void LayerMap::setTabStop(const QString &key)
{
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        it.value()->setFocusPolicy(it.key() == key ? Qt::StrongFocus : Qt::ClickFocus);
}

void LayerMap::step(const QString &from, int arrow)
{
    int row = 0;
    // `from` must be a letter of the map, which ends this search; the buttons pass their own key.
    while (!QLatin1String(rows[row]).contains(from))
        ++row;
    int column = int(QLatin1String(rows[row]).indexOf(from));
    // Left and right read the rows as one line; up and down keep the column, as far as the row reaches.
    switch (arrow) {
    case Qt::Key_Left:
        // From A this reaches P: the row is lowered before its length is read, so the column
        // becomes 10 - 1 = 9. On Q nothing moves.
        if (column > 0)
            --column;
        else if (row > 0)
            column = int(qstrlen(rows[--row])) - 1;
        break;
    case Qt::Key_Right:
        if (column + 1 < int(qstrlen(rows[row])))
            ++column;
        else if (row < 2) {
            column = 0;
            ++row;
        }
        break;
    case Qt::Key_Up:
        row = qMax(0, row - 1);
        break;
    case Qt::Key_Down:
        row = qMin(2, row + 1);
        break;
    }
    // Down from P keeps column 9, cut to 8 on L; down again is cut to 6 on M. The earlier column
    // is not remembered, so up from M lands on J.
    column = qMin(column, int(qstrlen(rows[row])) - 1);
    m_keys.value(QString(QLatin1Char(rows[row][column])))->setFocus(Qt::OtherFocusReason);
}

void LayerMap::click(const QString &key)
{
    if (m_assignments.contains(key) && key != m_ownKey)
        return;
    emit picked(key);
}

} // namespace settings
