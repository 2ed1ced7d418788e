/*
 * Lays out the settings window's content and keeps it in step with the store and the navigation.
 * rebuild() makes one body widget holding header, tab and footer, and runs again when the language
 * changes. A tab change goes through SettingsNav, whose signal makes showSection() swap the
 * content; a change in the store makes refreshFooter() set the marks and buttons again. Save and
 * Discard act on the store, and the footer then follows from its state and the time of the last
 * save.
 */
#include "settingsview.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/drawing.h"
#include "design/keyboardfocus.h"
#include "design/logomark.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "platform/configfolder.h"
#include "platform/userdefaults.h"
#include "settingsnav.h"
#include "settingsstore.h"
#include "settingstabs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace settings {

using namespace design;

namespace {

constexpr Spring statusSpring{0.4, 1.0};
// The age below which refreshFooter() counts a save as recent: at 3999 ms it still does, at 4000
// ms no longer.
constexpr qint64 savedMarkMs = 4000;
constexpr Spring checkBounce{0.35, 0.4};

/// The filled 6 × 6 circle before "Unsaved".
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::warn.in(this));
        painter.drawEllipse(rect());
    }
};

/// A symbol and a short medium-weight text, both in `color`, `spacing` apart.
QWidget *statusMark(QWidget *symbol, const QString &text, PaletteColor color, int spacing, QWidget *parent)
{
    // The symbol may come without a parent; the mark takes it over here and deletes it with
    // itself.
    auto *mark = new QWidget(parent);
    auto *row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    symbol->setParent(mark);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(new TextLabel(text, color, uiFont(11, QFont::Medium), mark), 0, Qt::AlignVCenter);
    mark->setAccessibleName(text);
    // Hidden explicitly, so that the mark does not appear along with the footer and setShown()
    // finds it in the hidden state.
    mark->hide();
    return mark;
}

/// Shows or hides a status mark with the blur-fade, only when that changes.
void setShown(QWidget *mark, bool shown)
{
    // isHidden() tells the mark's own state; isVisible() would also be false while the window
    // itself is not on screen, as during construction.
    if (shown == !mark->isHidden())
        return;
    if (shown)
        BlurFade::show(mark, statusSpring);
    else
        BlurFade::hide(mark, statusSpring);
}

} // namespace

SettingsView::SettingsView(SettingsStore &store, SettingsNav &nav, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_store(store), m_nav(nav), m_hooks(std::move(hooks)), m_appearance(Appearance::current())
{
    setMinimumSize(920, 640);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Comes before the connections because refreshFooter() uses the footer widgets without a null
    // check.
    rebuild();

    connect(&m_store, &SettingsStore::changed, this, &SettingsView::refreshFooter);
    connect(&m_nav, &SettingsNav::sectionChanged, this, [this] {
        showSection();
        refreshFooter();
    });
    connect(&m_nav, &SettingsNav::showAdvancedChanged, this, &SettingsView::refreshFooter);

}

void SettingsView::rebuild()
{
    // Called from a click inside the old body (the language picker): it goes once that click is over.
    if (m_body) {
        // A layout gives a hidden widget no room, so the new body fills the column while the old
        // one waits for its deletion.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new Fill(Palette::ground, this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(Fill::divider(m_body));
    m_contentSlot = new QVBoxLayout;
    m_contentSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentSlot, 1);
    column->addWidget(Fill::divider(m_body));
    column->addWidget(buildFooter());
    m_column->addWidget(m_body);

    // The section is usually unchanged and the old tab still exists until its deferred deletion,
    // so without this reset showSection() would return early and leave the new body empty.
    m_shownSection = -1;
    showSection();
    refreshFooter();
}

QWidget *SettingsView::buildHeader()
{
    auto *header = new Fill(Palette::surface, m_body);
    header->setFixedHeight(52);
    // Switcher and brand row share cell (0, 0): the switcher is centred on the whole header,
    // whatever the widths of the brand and the pickers at its two ends.
    auto *layers = new QGridLayout(header);
    layers->setContentsMargins(18, 0, 18, 0);

    QList<SectionSwitcher::Item> items;
    for (int section = 0; section < SettingsNav::sectionCount; ++section)
        items.append({tabTitle(section), tabSymbol(section)});
    auto *switcher = new SectionSwitcher(items, m_nav.section(), header);
    switcher->setAccessibleName(Language::pick(QStringLiteral("Settings sections"), QStringLiteral("Các mục cài đặt")));
    // A click only tells the navigation; its signal then moves the selection and shows the tab, so
    // a switch made from inside a tab takes the same path.
    connect(switcher, &SectionSwitcher::itemClicked, &m_nav, &SettingsNav::setSection);
    // The switcher is the context object, so this connection ends with it when rebuild() replaces
    // the header.
    connect(&m_nav, &SettingsNav::sectionChanged, switcher,
            [switcher](int section) { switcher->setSelectedIndex(section, true); });
    layers->addWidget(switcher, 0, 0, Qt::AlignCenter);

    auto *brandRow = new QHBoxLayout;
    brandRow->setSpacing(8);
    brandRow->addWidget(new LogoMark(20, true, header), 0, Qt::AlignVCenter);
    QFont brandFont = uiFont(13, QFont::Black);
    brandFont.setStretch(QFont::Expanded);
    brandRow->addWidget(new TextLabel(QStringLiteral("Tavrenix"), Palette::ink, brandFont, header), 0, Qt::AlignVCenter);
    brandRow->addStretch(1);

    auto *language = new LanguagePicker(Language::current(), header);
    m_language = language;
    language->setAccessibleName(Language::pick(QStringLiteral("Language"), QStringLiteral("Ngôn ngữ")));
    connect(language, &LanguagePicker::activated, this, [this](Language::Value value) { chooseLanguage(value); });
    brandRow->addWidget(language, 0, Qt::AlignVCenter);

    auto *appearance = new AppearancePicker(m_appearance, header);
    appearance->setAccessibleName(Language::pick(QStringLiteral("Appearance"), QStringLiteral("Giao diện")));
    connect(appearance, &AppearancePicker::activated, this, [this](Appearance::Value value) {
        if (value == m_appearance)
            return;
        // Remembered here because rebuild() makes the picker anew from this value.
        m_appearance = value;
        if (m_hooks.setAppearance)
            m_hooks.setAppearance(value);
    });
    brandRow->addWidget(appearance, 0, Qt::AlignVCenter);
    layers->addLayout(brandRow, 0, 0);
    return header;
}

QWidget *SettingsView::buildFooter()
{
    auto *footer = new Fill(Palette::surface, m_body);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(10);

    // Icon and path share one container, so refreshFooter() can show or hide them together.
    m_folder = new QWidget(footer);
    auto *folderRow = new QHBoxLayout(m_folder);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->setSpacing(10);
    folderRow->addWidget(new SymbolIcon(QStringLiteral("folder"), 10, Palette::faint, QFont::Medium, m_folder));
    auto *path = new TextLabel(QString(), Palette::faint, uiFont(11, QFont::Normal, FontDesign::monospaced), m_folder);
    // Shortened at its start, so the end of the path stays visible.
    const QString folder = platform::configFolder();
    path->setText(path->fontMetrics().elidedText(folder, Qt::ElideLeft, 420));
    path->setToolTip(folder);
    path->setAccessibleName(folder);
    folderRow->addWidget(path);
    row->addWidget(m_folder);
    row->addStretch(1);

    m_unsaved = statusMark(new StatusDot(nullptr), Language::pick(QStringLiteral("Unsaved"), QStringLiteral("Chưa lưu")),
                           Palette::warn, 5, footer);
    row->addWidget(m_unsaved);
    // Kept apart from its mark so that save() can bounce the symbol without the text.
    m_savedCheck = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 10, Palette::accent);
    m_saved = statusMark(m_savedCheck,
                         Language::pick(QStringLiteral("Saved"), QStringLiteral("Đã lưu")), Palette::accent, 4, footer);
    row->addWidget(m_saved);

    m_discard = new TextButton(Language::pick(QStringLiteral("Discard changes"), QStringLiteral("Huỷ thay đổi")), footer);
    connect(m_discard, &QAbstractButton::clicked, this, &SettingsView::confirmDiscard);
    row->addWidget(m_discard);
    m_save = new PillButton(Language::pick(QStringLiteral("Save"), QStringLiteral("Lưu")), QString(), false, footer);
    connect(m_save, &QAbstractButton::clicked, this, &SettingsView::save);
    row->addWidget(m_save);
    m_close = new TextButton(Language::pick(QStringLiteral("Close"), QStringLiteral("Đóng")), footer);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.close)
            m_hooks.close();
    });
    row->addWidget(m_close);
    return footer;
}

void SettingsView::showSection()
{
    // Keeps the tab and whatever state its widgets hold when the section has not changed. The
    // QPointer turns null if the content was destroyed, and then it is built again.
    if (m_nav.section() == m_shownSection && m_content)
        return;
    m_shownSection = m_nav.section();
    // Deferred, since the switch may come from a control inside the tab being replaced.
    if (m_content)
        m_content->deleteLater();
    m_content = buildTab(m_shownSection, m_store, m_nav, m_hooks.services);
    // Some tabs arrive without a parent; from here the body owns the tab and deletes it.
    m_content->setParent(m_body);
    m_contentSlot->addWidget(m_content);
    reveal(m_content, 0, 8);
    m_content->show();
}

// Qt calls this for Tab and Shift+Tab before the focus moves, so the order is put right after any
// rebuilding a tab has done since.
bool SettingsView::focusNextPrevChild(bool next)
{
    // What a tab builds joins the Tab order behind the footer.
    if (m_close)
        keepLastInTabOrder({m_discard, m_save, m_close});
    return QWidget::focusNextPrevChild(next);
}

void SettingsView::refreshFooter()
{
    const bool dirty = m_store.isDirty();
    m_folder->setVisible(SettingsNav::showAdvanced());
    setShown(m_unsaved, dirty);
    // The time is invalid until the first successful save, so Saved cannot show before one.
    const bool justSaved = m_savedAt.isValid() && m_savedAt.msecsTo(QDateTime::currentDateTime()) < savedMarkMs;
    // An edit wins over a recent save: one made 2 s after saving shows Unsaved. Put back to the
    // saved value at 3 s, the store compares equal again and Saved returns.
    setShown(m_saved, !dirty && justSaved);
    m_discard->setEnabled(dirty);
    m_save->setEnabled(dirty);
}

void SettingsView::save()
{
    // After a partial save the store is still dirty, so Unsaved stays and the save time is not
    // set.
    if (!m_store.save()) {
        refreshFooter();
        return;
    }
    m_savedAt = QDateTime::currentDateTime();
    // A refresh triggered from within the store's save ran before the new time was set, so the
    // Saved mark needs this one.
    refreshFooter();
    // The check mark bounces once for every save.
    WidgetMotion *bounce = WidgetMotion::of(m_savedCheck);
    // The symbol jumps to 0.4 of its size and springs back to full size.
    Pose small;
    small.scale = 0.4;
    bounce->setHiddenPose(small);
    bounce->jumpTo(0);
    bounce->animateTo(1, checkBounce);
}

// Returns at once: open() does not block, and the answer arrives through the signal below. The box
// deletes itself when closed.
void SettingsView::confirmDiscard()
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavrenix"),
                                Language::pick(QStringLiteral("Throw away all unsaved changes?"),
                                               QStringLiteral("Bỏ mọi thay đổi chưa lưu?")),
                                QMessageBox::NoButton, window());
    QPushButton *discard = box->addButton(Language::pick(QStringLiteral("Discard changes"), QStringLiteral("Huỷ thay đổi")),
                                          QMessageBox::DestructiveRole);
    // As the only button with the reject role, it also answers Escape.
    box->addButton(Language::pick(QStringLiteral("Cancel"), QStringLiteral("Huỷ")), QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton *clicked) {
        // Any other answer leaves the edits alone. The reload announces its change, which brings
        // the footer up to date.
        if (clicked == discard)
            m_store.reload();
    });
    box->open();
}

// Unsaved edits survive the rebuild because they live in the store, not in the widgets.
void SettingsView::chooseLanguage(int value)
{
    const auto chosen = Language::Value(value);
    platform::UserDefaults::setValue(platform::DefaultsKey::language, Language::rawValue(chosen));
    // Must come before rebuild(), since widgets pick their texts as they are made.
    Language::setResolved(Language::compute());
    // The picker is made anew in the new language; the focus stays on it, so the arrows go on choosing.
    const bool focused = m_language->hasFocus();
    // The focus was read before this call because it hides the old picker and points m_language at
    // the new one.
    rebuild();
    if (focused) {
        m_body->show(); // now rather than when its layout gets to it, so that the picker can take the focus
        m_language->setFocus(Qt::OtherFocusReason);
    }
    // Sent last, when the view is complete in the new language; the window sets its title again on
    // it.
    emit languageChanged();
}

} // namespace settings
