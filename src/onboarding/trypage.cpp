/*
 * Puts a misspelled sentence into an editable box and takes a change in its text as proof that the
 * shortcut works. Changes of the store or of the permission lead to refresh, which works out what
 * is still missing and which keys to press, and rebuilds those two slots when their content
 * differs. Edits in the box go through proves to setProved, which swaps the headings, lights the
 * window and reports the new state. The key caps are lit from two shared values, m_proved and
 * m_down; a timer advances m_down to play the key presses while the page is visible and nothing is
 * proved.
 */
#include "trypage.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/chordkeys.h"
#include "model/language.h"
#include "model/messages.h"
#include "onboardingpieces.h"
#include "onboardingstate.h"
#include "onboardingwindow.h"
#include "providers/secrets.h"
#include "settings/settingsstore.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace onboarding {

namespace {

constexpr qreal riseOf = 18;
constexpr int titleBarHeight = 34;
// Used both for the bottom margin of the layout and for the painted body; the two must agree, or
// the content would run over the outline or leave a gap above it.
constexpr int shadowDepth = 14;
constexpr design::Spring proofSpring{0.6, 0.7};

/// The drawn window around the text box: three lights and a title over the box, lit once the shortcut worked.
class FakeWindow : public QWidget {
public:
    // The trailing widget and the content may come without a parent: adding them to the layouts
    // here puts them under this window, which then owns them.
    FakeWindow(const QString &title, QWidget *trailing, QWidget *content, QWidget *parent)
        : QWidget(parent)
        , m_title(title)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(12, 0, 12, 0);
        auto *barHolder = new QWidget(this);
        barHolder->setFixedHeight(titleBarHeight);
        barHolder->setLayout(bar);
        bar->addStretch();
        bar->addWidget(trailing);
        column->addWidget(barHolder);
        // Leaves one point free for the line that paintEvent draws under the title bar.
        column->addSpacing(1);
        column->addWidget(content);
        // The shadow is painted in a margin below: the entrance motion owns the graphics effect.
        column->setContentsMargins(0, 0, 0, shadowDepth);
        setLit(false);
    }
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = m_lit ? 1.5 : 1;
        const QRectF body = QRectF(rect()).adjusted(0, 0, 0, -shadowDepth);
        const QColor shade = m_lit ? design::Palette::accent.in(this, 0.32) : QColor(0, 0, 0, 20);
        // Seven faint layers from large to small: the first is shifted down by 14 / 1.5, about
        // 9.3, and reaches 1 point past the body on either side, the last is shifted by 1.3 and
        // stays 5 points inside. Where they overlap the shade adds up, so it is darkest close to
        // the window. The body painted next covers their upper parts.
        for (int i = shadowDepth; i > 0; i -= 2) {
            const qreal spread = i / 2.0;
            design::paintRoundedRect(painter, body.translated(0, i / 1.5).adjusted(-spread + 6, 0, spread - 6, 0), 14,
                                     design::faded(shade, 0.18));
        }
        // The outline is centred on its path, so the rectangle shrinks by half the stroke, 0.75
        // when lit, to keep the line within the body.
        design::paintRoundedRect(painter, body.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2),
                                 14, design::Palette::raised.in(this),
                                 (m_lit ? design::Palette::accent : design::Palette::line).in(this), stroke);
        painter.setPen(Qt::NoPen);
        const QColor lights[] = {QColor(0xFF5F57), QColor(0xFEBC2E), QColor(0x28C840)};
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(lights[i]);
            // The lights start at 12, 28 and 44 across and at (34 - 10) / 2 = 12 down, centred in
            // the title bar.
            painter.drawEllipse(QRectF(12 + i * 16, (titleBarHeight - 10) / 2.0, 10, 10));
        }
        painter.setFont(design::uiFont(11, QFont::DemiBold));
        painter.setPen(design::Palette::muted.in(this));
        painter.drawText(QRectF(0, 0, width(), titleBarHeight), Qt::AlignCenter, m_title);
        painter.fillRect(QRectF(0, titleBarHeight, this->width(), 1), design::Palette::line.in(this));
    }

private:
    QString m_title;
    bool m_lit = false;
};

/// A requirement that is not met: the warning and a chevron, the whole row a button to the page that mends it.
class BlockerRow : public QAbstractButton {
public:
    BlockerRow(const QString &message, QWidget *parent) : QAbstractButton(parent)
    {
        setText(message);
        setAccessibleName(message);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *notice = new design::Notice(design::Notice::Kind::warn, message, this);
        // Both children let the mouse through; otherwise they would take the clicks meant for the
        // button they cover.
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(notice, 1);
        auto *chevron = new design::SymbolIcon(QStringLiteral("chevron.right"), 10, design::Palette::warn,
                                               QFont::Medium, this);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
    }

protected:
    // QAbstractButton leaves painting abstract, so it must be overridden; the child widgets draw
    // the whole look.
    void paintEvent(QPaintEvent *) override {}
};

design::TextLabel *label(const QString &words, qreal points, QFont::Weight weight, design::PaletteColor color,
                         QWidget *parent)
{
    auto *text = new design::TextLabel(words, color, design::uiFont(points, weight), parent);
    text->setWordWrap(true);
    return text;
}

} // namespace

QString TryPage::sample(Profession::Value profession)
{
    switch (profession) {
    case Profession::dev: return QStringLiteral("pls reviw my PR, i fixd the crash bug yesterdey");
    case Profession::designer: return QStringLiteral("i uploded the new mockups, let me no what u thinck");
    case Profession::product: return QStringLiteral("we're shiping on thursday, flag any blokers asap");
    case Profession::marketing: return QStringLiteral("our new colection drops tomorow, dont miss it");
    case Profession::sales: return QStringLiteral("thank you for you're order, it will arive in 3 days");
    case Profession::hr: return QStringLiteral("your interveiw is moved to 3pm tomorow, pls confirm");
    case Profession::office: return QStringLiteral("hey pls send me teh file when ur done");
    case Profession::student: return QStringLiteral("could i submitt my assigment one day late?");
    }
    return {};
}

// Finds the leader trigger and the preset the page asks the user to try, or nothing when there is
// no trigger or no preset owns a key. Among the presets that own their key, the one with the id
// "fix" comes first, then the first whose output is replace, then the first in the list.
std::optional<TryRoute> TryPage::route(const SettingsStore &store)
{
    const std::optional<Trigger> trigger = store.leaderTrigger();
    if (!trigger)
        return std::nullopt;
    // Only a preset that really fires on its key can be tried: not one without a key or whose key another
    // preset earlier in the list took.
    const QMap<QString, QString> owners = ChordKeys::owners(store.presets());
    QList<Preset> owning;
    for (const Preset &preset : store.presets()) {
        const QString key = ChordKeys::key(preset.chord);
        // The map leads from a key to the id of the preset that owns it. A preset with an empty
        // key is dropped before the lookup, and one that shares a key with its owner fails the
        // comparison.
        if (!key.isEmpty() && owners.value(key) == preset.id)
            owning.append(preset);
    }
    if (owning.isEmpty())
        return std::nullopt;
    for (const Preset &preset : owning) {
        if (preset.id == QLatin1String("fix"))
            return TryRoute{*trigger, preset};
    }
    // Proof is seen as changed text in the box, so a preset that replaces is preferred to one with
    // another kind of output.
    for (const Preset &preset : owning) {
        if (preset.output == OutputMode::replace)
            return TryRoute{*trigger, preset};
    }
    return TryRoute{*trigger, owning.first()};
}

// Text counts as proof once it differs from the sample before the shorter of the two ends. With
// the sample "hey pls send me teh file when ur done", cutting it to "hey pls" or adding words at
// its end proves nothing, nor does emptying the box, while "Hey, please send me the file" differs
// at the first letter and does.
bool TryPage::proves(const QString &text, const QString &sample)
{
    return !(text.startsWith(sample) || sample.startsWith(text));
}

// Builds the widgets first and calls refresh near the end, since refresh fills slots and lights
// keys that must exist by then. The secrets may be null, which refresh treats as no connected
// provider. The sample is taken from the profession at construction and stays the same for the
// life of the page.
TryPage::TryPage(SettingsStore &store, Secrets *secrets, bool trusted, std::function<void(int)> goTo,
                 QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_secrets(secrets)
    , m_trusted(trusted)
    , m_goTo(std::move(goTo))
    , m_sample(sample(OnboardingState::shared().profession()))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // Both headings share one place; a proof given or withdrawn blur-fades one into the other.
    auto *headings = new QWidget(this);
    auto *headingStack = new QGridLayout(headings);
    headingStack->setContentsMargins(0, 0, 0, 0);
    m_startHeading = new Heading(
        Language::pick(QStringLiteral("Try it right here"), QStringLiteral("Thử ngay tại đây")),
        Language::pick(QStringLiteral("The box below is a real text field. Press the shortcut on it and you know the "
                                      "whole thing works — no guessing."),
                       QStringLiteral("Ô dưới là một ô text thật. Bấm đúng phím tắt vào nó là biết mọi thứ đã chạy — "
                                      "không phải đoán.")),
        headings);
    m_doneHeading = new Heading(
        Language::pick(QStringLiteral("Job done."), QStringLiteral("Xong việc.")),
        Language::pick(QStringLiteral("Every app works the same way: select, tap two keys. Settings live in the tray "
                                      "icon — open Tavrenix again from the applications menu if the tray is hidden."),
                       QStringLiteral("Ở app nào cũng thế: bôi đen, gõ hai phím. Cài đặt nằm ở biểu tượng trên khay hệ "
                                      "thống — khay bị ẩn thì mở lại Tavrenix từ menu ứng dụng.")),
        headings);
    m_doneHeading->hide();
    headingStack->addWidget(m_startHeading, 0, 0);
    headingStack->addWidget(m_doneHeading, 0, 0);
    column->addWidget(headings);

    // An empty holder keeps this place in the column, so refresh can replace the warning inside it
    // without touching the rest of the page. The slot for the keys works the same way.
    m_requirementSlot = new QWidget(this);
    new QVBoxLayout(m_requirementSlot);
    m_requirementSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_requirementSlot);
    design::reveal(m_requirementSlot, 2, riseOf);

    m_badge = new QWidget;
    auto *badge = new QHBoxLayout(m_badge);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(5);
    badge->addWidget(new design::SymbolIcon(QStringLiteral("checkmark.circle.fill"), 11, design::Palette::accent,
                                            QFont::Medium, m_badge));
    badge->addWidget(label(Language::pick(QStringLiteral("it works"), QStringLiteral("chạy được")), 11,
                           QFont::DemiBold, design::Palette::accent, m_badge));
    // Hidden explicitly, because a child that was not would appear together with its window.
    m_badge->hide();
    auto *boxHolder = new QWidget;
    auto *boxMargins = new QVBoxLayout(boxHolder);
    boxMargins->setContentsMargins(12, 10, 12, 10);
    m_box = new QPlainTextEdit(m_sample, boxHolder);
    m_box->setAccessibleName(Language::pick(QStringLiteral("Scratch"), QStringLiteral("Ô thử")));
    m_box->setFont(design::uiFont(15));
    m_box->setFrameShape(QFrame::NoFrame);
    // Viewport and style sheet are both made transparent so that the fill painted by the window
    // shows through the box.
    m_box->viewport()->setAutoFillBackground(false);
    m_box->setStyleSheet(QStringLiteral("background: transparent"));
    m_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setFixedHeight(84);
    m_box->setTabChangesFocus(true); // the keyboard is never caught in the box
    boxMargins->addWidget(m_box);
    m_window = new FakeWindow(Language::pick(QStringLiteral("Scratch"), QStringLiteral("Ô thử")), m_badge, boxHolder,
                              this);
    column->addWidget(m_window);
    design::reveal(m_window, 2, riseOf);
    // Connected after the box has got its sample, so the first text triggers nothing. Later edits
    // can withdraw the proof as well as give it, for instance when an undo brings the sample back.
    connect(m_box, &QPlainTextEdit::textChanged, this,
            [this] { setProved(proves(m_box->toPlainText(), m_sample)); });

    m_keysSlot = new QWidget(this);
    new QVBoxLayout(m_keysSlot);
    m_keysSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_keysSlot);
    design::reveal(m_keysSlot, 3, riseOf);

    m_noTray = new design::Notice(design::Notice::Kind::info, L::noTrayTitle() + QStringLiteral(". ") + L::noTrayBody(),
                                  this);
    // Stays hidden until setTrayAvailable is told that there is no tray.
    m_noTray->hide();
    column->addWidget(m_noTray);

    m_openAtLogin = new design::CheckBox(
        Language::pick(QStringLiteral("Open Tavrenix when the computer starts — without it, shortcuts only work after "
                                      "you open the app"),
                       QStringLiteral("Tự mở Tavrenix mỗi khi bật máy — tắt đi thì phím tắt chỉ chạy khi bạn mở app")),
        this);
    m_openAtLogin->setFont(design::uiFont(12));
    // Set before the signal is connected, so that showing the stored choice does not write it
    // back.
    m_openAtLogin->setChecked(OnboardingState::shared().openAtLogin());
    connect(m_openAtLogin, &QCheckBox::toggled, this, [](bool on) { OnboardingState::shared().setOpenAtLogin(on); });
    column->addWidget(m_openAtLogin);
    design::reveal(m_openAtLogin, 4, riseOf);
    column->addStretch();

    // Single-shot, because the waits differ: demoStep arms the timer anew for its next step.
    m_demo.setSingleShot(true);
    connect(&m_demo, &QTimer::timeout, this, &TryPage::demoStep);
    // Nothing has been shown yet, so this first call fills both slots. The page is not visible at
    // this point, so the demonstration waits for showEvent.
    refresh();
    // A shortcut assigned in the settings window, or a sign-in that finishes later, shows at once.
    connect(&store, &SettingsStore::changed, this, &TryPage::refresh);
}

void TryPage::setTrayAvailable(bool available)
{
    m_noTray->setVisible(!available);
}

void TryPage::setTrusted(bool trusted)
{
    m_trusted = trusted;
    refresh();
}

// Brings the warning and the keys up to date. The store reports changes of many kinds, so both
// parts are compared with what they last showed and left alone when equal; otherwise an unrelated
// edit would restart the running demonstration.
void TryPage::refresh()
{
    // The message to show and the page that a click on it opens.
    std::optional<std::pair<QString, int>> requirement;
    // One requirement shows at a time, and the permission comes first: with both missing, the
    // provider is mentioned once the permission is there.
    if (!m_trusted)
        requirement = {Language::pick(QStringLiteral("Without X11 input the shortcut does nothing — go back to the "
                                                     "Permission step."),
                                      QStringLiteral("Chưa có nhập liệu X11 nên phím tắt chưa chạy — quay lại bước "
                                                     "Quyền.")),
                       OnboardingState::permission};
    else if (!m_secrets || !OnboardingWindow::hasUsableProvider(m_store.providers(), *m_secrets))
        requirement = {Language::pick(QStringLiteral("No AI connected yet, so the shortcut will fail — go back a step "
                                                     "and sign in."),
                                      QStringLiteral("Chưa kết nối AI nên phím tắt sẽ báo lỗi — quay lại bước trước "
                                                     "để đăng nhập.")),
                       OnboardingState::source};
    const QString requirementText = requirement ? requirement->first : QString();
    // The remembered text is optional so that "nothing shown yet" differs from "shown with no
    // requirement"; the first call therefore passes even when the text is empty, and hides the
    // slot.
    if (!m_requirementShown || requirementText != *m_requirementShown) {
        m_requirementShown = requirementText;
        delete m_blocker;
        m_blocker = nullptr;
        if (requirement) {
            auto *blocker = new BlockerRow(requirement->first, m_requirementSlot);
            // Copied for the click handler, which runs long after the local requirement is gone.
            const int target = requirement->second;
            connect(blocker, &QAbstractButton::clicked, this, [this, target] { m_goTo(target); });
            m_requirementSlot->layout()->addWidget(blocker);
            m_blocker = blocker;
        }
        m_requirementSlot->setVisible(requirement.has_value());
    }

    const std::optional<TryRoute> found = route(m_store);
    // The trigger, chord and name joined into one text stand for what the row displays; a preset
    // edited in another respect leaves it equal and keeps the row.
    const QString routeShown = found ? found->trigger.display() + QLatin1Char('|') + found->preset.chord
                                           + QLatin1Char('|') + found->preset.name
                                     : QString();
    if (m_routeShown && routeShown == *m_routeShown)
        return;
    m_routeShown = routeShown;
    // The timer stops and the list of caps is emptied before the widgets are deleted, since m_keys
    // holds plain pointers into the row about to go.
    m_demo.stop();
    m_down = 0;
    m_keys.clear();
    // Direct children suffice: deleting one deletes what is inside it, and a recursive search
    // would list those inner widgets too and delete them twice. The slot's layout is not a widget
    // and survives.
    qDeleteAll(m_keysSlot->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    QWidget *keysOrNotice;
    if (found) {
        keysOrNotice = new QWidget(m_keysSlot);
        auto *keysColumn = new QVBoxLayout(keysOrNotice);
        keysColumn->setContentsMargins(0, 0, 0, 0);
        keysColumn->setSpacing(10);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        for (const design::CapToken &token : design::caps(found->trigger)) {
            if (token.kind == design::CapToken::cap) {
                auto *cap = new design::Keycap(token.string, design::KeycapState::plain, 32, keysOrNotice);
                cap->setAccessibleName(token.string);
                // Only the caps go into the list, not the words between them, so lighting goes
                // from key to key. The preset's key is appended last, in the order of pressing: a
                // trigger of two caps makes a list of three.
                m_keys.append(cap);
                row->addWidget(cap);
            } else {
                row->addWidget(label(token.string, 13, QFont::Normal, design::Palette::muted, keysOrNotice));
            }
        }
        row->addWidget(new design::SymbolIcon(QStringLiteral("arrow.right"), 10, design::Palette::faint, QFont::Bold,
                                              keysOrNotice));
        const QString presetKey = ChordKeys::key(found->preset.chord);
        auto *cap = new design::Keycap(presetKey, design::KeycapState::plain, 32, keysOrNotice);
        cap->setAccessibleName(presetKey);
        m_keys.append(cap);
        row->addWidget(cap);
        row->addSpacing(4);
        row->addWidget(label(found->preset.name, 13, QFont::Medium, design::Palette::muted, keysOrNotice));
        row->addStretch();
        keysColumn->addLayout(row);
        keysColumn->addWidget(label(
            Language::pick(QStringLiteral("Select the sentence in the box, then press the keys above one after "
                                          "another (Ctrl · Alt · Shift · Super)."),
                           QStringLiteral("Bôi đen câu trong ô, rồi bấm lần lượt từng phím ở trên (Ctrl · Alt · Shift "
                                          "· Super).")),
            12, QFont::Normal, design::Palette::faint, keysOrNotice));
    } else {
        keysOrNotice = new design::Notice(
            design::Notice::Kind::warn,
            Language::pick(QStringLiteral("No shortcut opens the presets yet. Assign one in Settings › Shortcuts and "
                                          "it shows here."),
                           QStringLiteral("Chưa có phím nào mở danh sách lệnh. Gán một phím trong Cài đặt › Phím tắt "
                                          "là nó hiện ở đây.")),
            m_keysSlot);
    }
    m_keysSlot->layout()->addWidget(keysOrNotice);
    // A child made under a parent that is already visible starts hidden, so it is shown by hand.
    keysOrNotice->show();
    // New caps start plain; when the proof was given before the row changed, they have to be lit
    // again here.
    lightKeys();
    startDemo();
}

// Arms the first key press 1.8 s from now, or does nothing when a condition fails. It does not
// stop a running timer, so callers that change a condition stop it themselves.
void TryPage::startDemo()
{
    // The demonstration plays only when there are keys to show and the motion is wanted.
    if (isVisible() && !m_proved && !design::Motion::reduceMotion() && !m_keys.isEmpty())
        m_demo.start(1800);
}

void TryPage::setProved(bool proved)
{
    // The box reports edit after edit; without this check typing on would replay the heading
    // change and repeat the signal.
    if (proved == m_proved)
        return;
    // Set before startDemo and lightKeys below, which both read it.
    m_proved = proved;
    QWidget *entering = proved ? m_doneHeading : m_startHeading;
    QWidget *leaving = proved ? m_startHeading : m_doneHeading;
    // The blur-fade is for a page on screen; hidden, or with reduce motion on, the headings swap
    // at once.
    if (isVisible() && !design::Motion::reduceMotion()) {
        design::BlurFade::hide(leaving, proofSpring);
        design::BlurFade::show(entering, proofSpring);
    } else {
        leaving->hide();
        entering->show();
    }
    // The constructor stores a FakeWindow in m_window, which is what makes this cast valid.
    static_cast<FakeWindow *>(m_window)->setLit(proved);
    m_badge->setVisible(proved);
    m_demo.stop();
    // Both ways start from no pressed key. With the proof given, startDemo does nothing and
    // lightKeys lights the whole row; with it withdrawn, the row goes plain and the presses begin
    // again after 1.8 s.
    m_down = 0;
    startDemo();
    lightKeys();
    // Sent last, so that a listener finds the page already in its new state.
    emit provedChanged(proved);
}

// Lights the whole row once proved, otherwise the first m_down caps: with three caps and m_down at
// 2, the first two are lit.
void TryPage::lightKeys()
{
    for (int i = 0; i < m_keys.size(); ++i)
        m_keys[i]->setState(m_proved || i < m_down ? design::KeycapState::selected : design::KeycapState::plain);
}

void TryPage::demoStep()
{
    // Press the keys one after another, hold, release, pause: 0.24 s a key, 0.9 s held, 0.6 + 1.8 s apart.
    const int count = int(m_keys.size());
    // With three keys the first press comes 1.8 s after the start, the others at 2.04 and 2.28 s.
    // The wait after the last press is 240 + 900 ms, so the release follows at 3.42 s and the next
    // round's first press at 5.82 s.
    if (m_down < count) {
        ++m_down;
        m_demo.start(m_down < count ? 240 : 240 + 900);
    } else {
        m_down = 0;
        m_demo.start(600 + 1800);
    }
    lightKeys();
}

void TryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The box is what this page is for: it takes the keys from the start.
    m_box->setFocus();
    // The widget already counts as visible inside its show event, so the check in startDemo
    // passes.
    startDemo();
}

void TryPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stops the timer but keeps m_down, so the keys drawn as pressed stay so, and the
    // demonstration goes on from them when the page shows again.
    m_demo.stop();
}

} // namespace onboarding
