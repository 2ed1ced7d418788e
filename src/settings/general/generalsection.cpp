/*
 * Assembles the General settings page as a centred column of cards and ties its controls to the
 * places their values live. The login box and the advanced box act on the platform layer at once,
 * while a picked corner passes through the callback given to the constructor. The restore button
 * asks first and then only edits the settings store. The constructor wires all of this, showEvent
 * refreshes the login box, and buildGeneralTab supplies the callback and the link to the
 * navigation.
 */
#include "generalsection.h"

#include "cardcornerpicker.h"
#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/motion.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/launchatlogin.h"
#include "platform/userdefaults.h"
#include "presentation/preview.h"
#include "settings/listpieces.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace settings {
namespace {

constexpr qreal revealRise = 8;
constexpr int columnWidth = 640;

// Wraps its text, so a long translation grows in height and does not widen the column. The label
// has no parent until a layout takes it.
design::TextLabel *note(const QString &text, design::PaletteColor color = design::Palette::muted)
{
    auto *label = new design::TextLabel(text, color, design::uiFont(11));
    label->setWordWrap(true);
    return label;
}

QCheckBox *checkBox(const QString &title)
{
    auto *box = new design::CheckBox(title);
    box->setFont(design::uiFont(12, QFont::Medium));
    return box;
}

// The children come in without a parent. Adding them to the layout makes them children of
// `content`, which is handed to the card, so a widget must not be passed to two cards.
design::Card *card(int spacing, int order, const QList<QWidget *> &children)
{
    auto *content = new QWidget;
    QVBoxLayout *layout = design::column(content, spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    auto *result = new design::Card(content);
    design::reveal(result, order, revealRise);
    return result;
}

} // namespace

// The controls are created in the initialiser list because the body reads them while it builds the
// cards: swipeHint(), for one, needs m_picker. They have no parent until their card adopts them.
// `moveCards` may be empty; pickCorner() checks for that.
GeneralSection::GeneralSection(SettingsStore &store, std::function<void(PreviewPosition)> moveCards, QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_moveCards(std::move(moveCards))
    , m_login(checkBox(Language::pick(QStringLiteral("Open at login"), QStringLiteral("Mở khi đăng nhập máy"))))
    , m_picker(new CardCornerPicker(PreviewPosition::current()))
    , m_hint(note(QString(), design::Palette::faint))
    , m_advanced(checkBox(Language::pick(QStringLiteral("Show advanced options"), QStringLiteral("Hiện tuỳ chọn nâng cao"))))
{
    // A public function object, so a caller can replace the dialog with its own answer. window()
    // is evaluated when the question is asked, because the tab is usually not inside its final
    // window yet during construction. exec() blocks until a button is chosen; Escape counts as the
    // only reject button, so everything but `restore` gives false.
    confirmReset = [this] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavrenix"), resetQuestion(), QMessageBox::NoButton, window());
        box.setWindowModality(Qt::WindowModal);
        QPushButton *restore = box.addButton(Language::pick(QStringLiteral("Restore defaults"), QStringLiteral("Khôi phục mặc định")),
                                             QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(Language::pick(QStringLiteral("Cancel"), QStringLiteral("Huỷ")), QMessageBox::RejectRole);
        for (QPushButton *button : {restore, cancel})
            button->setAccessibleName(button->text());
        // Enter pressed without thinking keeps the user's presets.
        box.setDefaultButton(cancel);
        box.exec();
        return box.clickedButton() == restore;
    };

    // The content follows the width of the viewport, which the wrapping notes need.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus); // the controls take the focus and are scrolled into view
    auto *outer = new QWidget;
    auto *centring = new QHBoxLayout(outer);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setMaximumWidth(columnWidth);
    centring->addStretch();
    // The column alone has a stretch factor, so it takes the width first, up to its maximum; only
    // the rest goes to the two spacers. A viewport 800 wide gives a column of 640 with 80 on each
    // side, and one 500 wide gives the column all 500.
    centring->addWidget(column, 1);
    centring->addStretch();
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);

    m_login->setChecked(platform::LaunchAtLogin::enabled());
    // `clicked` is not emitted by setChecked(), so correcting the box inside the handler, or from
    // showEvent(), does not call setEnabled() again.
    connect(m_login, &QCheckBox::clicked, this, [this](bool on) {
        platform::LaunchAtLogin::setEnabled(on);
        // The box shows what the desktop now has, not what was asked.
        m_login->setChecked(platform::LaunchAtLogin::enabled());
    });
    layout->addWidget(card(8, 1, QList<QWidget *>{m_login, note(Language::pick(
        QStringLiteral("The app lives in the tray — nothing pops up. Turn it off here or in your desktop's "
                       "startup applications."),
        QStringLiteral("App nằm ở khay hệ thống, không có cửa sổ nào bật lên. Tắt ở đây hay trong mục ứng dụng khởi "
                       "động cùng máy của màn hình nền đều được.")))}));

    // The trailing stretch takes the spare width, keeping the picker at the left edge of the card.
    auto *pickerRow = new QWidget;
    auto *pickerLayout = new QHBoxLayout(pickerRow);
    pickerLayout->setContentsMargins(0, 2, 0, 0);
    pickerLayout->addWidget(m_picker);
    pickerLayout->addStretch();
    connect(m_picker, &CardCornerPicker::picked, this, &GeneralSection::pickCorner);
    m_hint->setText(swipeHint());
    const QString position = Language::pick(QStringLiteral("Result card position"), QStringLiteral("Vị trí thẻ kết quả"));
    m_picker->setAccessibleName(position);
    layout->addWidget(card(10, 2, QList<QWidget *>{new design::Eyebrow(position),
                                   note(Language::pick(QStringLiteral("Which corner of the screen result cards appear in. "
                                                                      "Drag the card to the corner you want, or just click it."),
                                                       QStringLiteral("Thẻ kết quả hiện ở góc nào của màn hình. Kéo cái thẻ "
                                                                      "tới góc bạn muốn, hoặc bấm thẳng vào góc đó."))),
                                   pickerRow, m_hint}));

    // Set before the connection below: `toggled` also fires for changes made in code, so the other
    // order would write the stored value back and announce a change while the page is being built.
    m_advanced->setChecked(platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced));
    connect(m_advanced, &QCheckBox::toggled, this, [this](bool on) {
        // Stored before the signal, so a listener that reads the default already finds the new
        // value.
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, on);
        emit advancedChanged(on);
    });
    layout->addWidget(card(8, 3, QList<QWidget *>{m_advanced, note(Language::pick(
        QStringLiteral("Model and token limits, AI server addresses, per-app scopes and key timing. Not needed for "
                       "everyday use."),
        QStringLiteral("Chọn model, giới hạn token, địa chỉ máy chủ AI, phạm vi app và độ nhạy phím. Không cần để "
                       "dùng hằng ngày.")))}));

    const QString restore = Language::pick(QStringLiteral("Restore defaults"), QStringLiteral("Khôi phục mặc định"));
    auto *reset = new MiniButton(restore, QStringLiteral("arrow.counterclockwise"));
    reset->setAccessibleName(restore);
    m_reset = reset;
    // confirmReset is looked up at each click, so a replacement set after construction takes
    // effect. It must hold something callable.
    connect(reset, &QAbstractButton::clicked, this, [this] {
        if (confirmReset())
            resetToDefaults();
    });
    layout->addWidget(card(8, 3, QList<QWidget *>{new design::Eyebrow(restore), note(Language::pick(
        QStringLiteral("Puts actions and shortcuts back the way they were on install. Keys and your plan are "
                       "untouched. Nothing is saved until you press Save; the previous version stays in a .bak file "
                       "in the config folder."),
        QStringLiteral("Đưa lệnh và phím tắt về như lúc mới cài. Key và gói không bị đụng tới. Chưa lưu cho tới khi "
                       "bạn bấm Lưu; bản trước khi lưu nằm trong file .bak ở thư mục cấu hình."))),
        design::leadingRow({reset})}));
    // Keeps the cards at the top when the viewport is taller than they are.
    layout->addStretch();
    setWidget(outer);
}

QString GeneralSection::resetQuestion()
{
    return Language::pick(QStringLiteral("Replace every action and shortcut with the defaults?"),
                          QStringLiteral("Thay mọi lệnh và phím tắt bằng bản mặc định?"));
}

// Derives the direction from the picker's own position: the swipe goes towards the screen edge the
// cards sit at.
QString GeneralSection::swipeHint() const
{
    return m_picker->position().isRight()
               ? Language::pick(QStringLiteral("Swipe right with two fingers to dismiss."),
                                QStringLiteral("Vuốt hai ngón sang phải để đóng."))
               : Language::pick(QStringLiteral("Swipe left with two fingers to dismiss."),
                                QStringLiteral("Vuốt hai ngón sang trái để đóng."));
}

// The hint is read from the picker and not from `corner`, so the picker has to store its new
// position before it emits `picked`.
void GeneralSection::pickCorner(PreviewPosition corner)
{
    m_hint->setText(swipeHint());
    if (m_moveCards)
        m_moveCards(corner);
}

// Does not ask; the question belongs to the button's handler, so a direct call replaces the
// presets and bindings at once.
void GeneralSection::resetToDefaults()
{
    m_store.setPresets(PresetStore::defaults());
    m_store.setBindings(Config::defaults());
}

void GeneralSection::showEvent(QShowEvent *event)
{
    // The login item may have been changed outside the app since the tab was last shown.
    m_login->setChecked(platform::LaunchAtLogin::enabled());
    QScrollArea::showEvent(event);
}

} // namespace settings

namespace settings {

// The tab is returned without a parent, so the caller has to place it. It keeps a reference to
// `store`, which must outlive it. The shared preview is fetched only when a corner is picked, not
// while the tab is built.
QWidget *buildGeneralTab(SettingsStore &store, SettingsNav &nav)
{
    auto *tab = new GeneralSection(store, [](presentation::PreviewPosition corner) { presentation::Preview::shared().changePosition(corner); });
    QObject::connect(tab, &GeneralSection::advancedChanged, &nav, &SettingsNav::setShowAdvanced);
    return tab;
}

} // namespace settings
