/*
 * Builds the scrolling editor of one shortcut and keeps its controls in step with the settings
 * store. The widget holds the shortcut's id rather than a copy of it, so the store stays the one
 * source of its values. A change made in a control goes through edit(), which fetches the binding,
 * alters it and hands it back; the store's changed signal leads to refresh(), which loads the
 * controls again. The cards must be complete before the first refresh(), because it uses their
 * controls directly. The scope and timing cards are optional, and refresh() recognises their
 * absence by null pointers.
 */
#include "bindingdetail.h"

#include "design/buttons.h"
#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/drawing.h"
#include "design/motion.h"
#include "model/language.h"
#include "recorderpanel.h"
#include "settings/settingsstore.h"
#include "timingfield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace settings {
namespace {

constexpr qreal revealRise = 8;
// The order of both enums is the order in which the picker items are added: the value serves as
// combo box index in refresh() and comes back as the index in the activated handlers. Moving an
// item means moving its enumerator too.
enum ActionKind { leaderAction, paletteAction, presetAction };
enum ScopeKind { everyApp, onlyApps, exceptApps };

QCheckBox *checkBox(const QString &title)
{
    auto *box = new design::CheckBox(title);
    box->setFont(design::uiFont(11));
    return box;
}

// The accessible name is set here because the visible label belongs to the surrounding field, not
// to the combo box itself.
QComboBox *picker(const QString &name, int width)
{
    auto *combo = new QComboBox;
    combo->setAccessibleName(name);
    combo->setFixedWidth(width);
    return combo;
}

// Turns the action into its picker index by asking for each alternative in turn; whatever is
// neither leader nor palette counts as a preset action. An OpenPalette action, for example, gives
// 1, the second item.
int actionKind(const TriggerAction &action)
{
    if (action.as<TriggerAction::EnterLeader>())
        return leaderAction;
    if (action.as<TriggerAction::OpenPalette>())
        return paletteAction;
    return presetAction;
}

// Turns the scope into its picker index: "only" gives 1, "except" gives 2, and "all" leaves the
// switch and gives 0.
int scopeKind(const AppScope &scope)
{
    switch (scope.kind()) {
    case AppScope::Kind::only:
        return onlyApps;
    case AppScope::Kind::except:
        return exceptApps;
    case AppScope::Kind::all:
        break;
    }
    return everyApp;
}

} // namespace

BindingDetail::BindingDetail(SettingsStore &store, const QString &bindingId, bool advanced,
                             input::TriggerRecorder &recorder, QWidget *parent)
    : QScrollArea(parent), m_store(store), m_id(bindingId)
{
    // Lets the content follow the width of the viewport; without it the content would keep its own
    // size and not fill the pane.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus); // the controls take the focus and are scrolled into view
    auto *content = new QWidget;
    auto *layout = design::column(content, 14);
    layout->setContentsMargins(18, 18, 18, 18);

    // If the id is not in the store, the recorder panel still needs some trigger to start with, so
    // it gets a fixed one. refresh() returns early in that case and leaves it there.
    const auto current = binding();
    m_recorder = new RecorderPanel(current ? current->trigger : Trigger::keyCombo(49, {}), recorder);
    connect(m_recorder, &RecorderPanel::triggerRecorded, this,
            [this](const Trigger &trigger) { edit([&](KeyBinding &b) { b.trigger = trigger; }); });
    auto *recorderCard = new design::Card(m_recorder);
    // The second argument counts the cards from the top, 0 for the recorder to 3 for timing, and
    // the same rise is passed for each.
    design::reveal(recorderCard, 0, revealRise);
    layout->addWidget(recorderCard);

    // Whether this notice shows is decided in refresh(), which asks the store about the conflict
    // again after each change.
    m_conflict = new design::Notice(
        design::Notice::Kind::warn,
        Language::pick(QStringLiteral("This matches another enabled shortcut. Only the one earlier in the list fires."),
                       QStringLiteral("Phím này trùng với một phím tắt khác đang bật. Chỉ cái đứng trước trong danh "
                                      "sách chạy được.")));
    layout->addWidget(m_conflict);

    auto *main = new design::Card(mainCard());
    design::reveal(main, 1, revealRise);
    layout->addWidget(main);

    // The choice is made once, at construction. Without `advanced` the card, scope and timing
    // pointers keep their null defaults, so code that touches those controls must test for null
    // first, as refresh() does.
    if (advanced) {
        m_scopeCard = new design::Card(scopeCardContent());
        design::reveal(m_scopeCard, 2, revealRise);
        layout->addWidget(m_scopeCard);
        m_timingCard = new design::Card(timingCardContent());
        design::reveal(m_timingCard, 3, revealRise);
        layout->addWidget(m_timingCard);
    }
    // The stretch takes up spare height, so the cards stay together at the top of a tall pane.
    layout->addStretch();
    // The scroll area takes ownership of the content here. The layout has to be on the content
    // before this call, or the content may not become visible.
    setWidget(content);

    // Connected last, since refresh() uses the recorder, notice and main card controls without
    // null checks. The direct call below then gives the controls their first values.
    connect(&m_store, &SettingsStore::changed, this, &BindingDetail::refresh);
    refresh();
}

// Creates the controls without loading the binding's values into them; the presets and the current
// choices come from refresh().
QWidget *BindingDetail::mainCard()
{
    auto *card = new QWidget;
    auto *layout = design::column(card, 10);

    const QString onPress = Language::pick(QStringLiteral("On press"), QStringLiteral("Khi bấm"));
    m_action = picker(onPress, 220);
    m_action->addItem(Language::pick(QStringLiteral("Open the presets"), QStringLiteral("Mở danh sách lệnh")));
    m_action->addItem(Language::pick(QStringLiteral("Open the palette"), QStringLiteral("Mở palette")));
    m_action->addItem(Language::pick(QStringLiteral("Run one preset"), QStringLiteral("Chạy một lệnh")));
    // QComboBox::activated reports a choice by the user and not setCurrentIndex(), so refresh()
    // can set the index without writing to the store. Choosing to run a preset starts with the
    // first one in the store's list, or with an empty id if the list has none.
    connect(m_action, &QComboBox::activated, this, [this](int kind) {
        edit([&](KeyBinding &b) {
            // Every choice replaces the whole action: a preset chosen before is not remembered.
            if (kind == leaderAction)
                b.action = TriggerAction::enterLeader();
            else if (kind == paletteAction)
                b.action = TriggerAction::openPalette();
            else
                b.action = TriggerAction::runPreset(m_store.presets().isEmpty() ? QString() : m_store.presets().first().id);
        });
    });
    layout->addWidget(new design::Field(onPress, design::leadingRow({m_action})));

    const QString presetLabel = Language::pick(QStringLiteral("Preset"), QStringLiteral("Lệnh"));
    m_preset = picker(presetLabel, 260);
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        // The id travels as item data, put there by refresh(), so two presets with the same name
        // remain distinct.
        const QString id = m_preset->itemData(index).toString();
        edit([&](KeyBinding &b) { b.action = TriggerAction::runPreset(id); });
    });
    // The whole field is kept, label included, so that refresh() can hide the row when the action
    // is not a preset.
    m_presetRow = new design::Field(presetLabel, design::leadingRow({m_preset}));
    layout->addWidget(m_presetRow);

    const QString sourceLabel = Language::pick(QStringLiteral("Text source"), QStringLiteral("Nguồn text"));
    // Each segment carries its TextSource as an int; the handler casts that value back, and
    // refresh() selects by the same int.
    m_source = new design::Segmented({{int(TextSource::selection), TextSources::label(TextSource::selection)},
                                      {int(TextSource::ocr), TextSources::label(TextSource::ocr)}});
    m_source->setAccessibleName(sourceLabel);
    m_source->setFixedWidth(320);
    connect(m_source, &design::Segmented::activated, this, [this](const QVariant &value) {
        edit([&](KeyBinding &b) { b.source = TextSource(value.toInt()); });
    });
    layout->addWidget(new design::Field(
        sourceLabel, design::leadingRow({m_source}),
        Language::pick(QStringLiteral("Selected text: reads what you have selected. Text in an image: drag a box on "
                                      "screen and read the text inside it. Both use the same actions."),
                       QStringLiteral("Chữ đang bôi đen: đọc đoạn bạn đã chọn. Chữ trong ảnh: kéo chọn một vùng màn "
                                      "hình để đọc chữ trong đó. Lệnh dùng chung cho cả hai."))));

    m_enabled = checkBox(Language::pick(QStringLiteral("Enable this shortcut"), QStringLiteral("Bật phím tắt này")));
    // clicked is not emitted by setChecked(), so loading the stored state in refresh() does not
    // come back as an edit.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { edit([&](KeyBinding &b) { b.enabled = on; }); });
    layout->addWidget(new design::Field(Language::pick(QStringLiteral("Status"), QStringLiteral("Trạng thái")), m_enabled));
    return card;
}

QWidget *BindingDetail::scopeCardContent()
{
    auto *card = new QWidget;
    auto *layout = design::column(card, 10);
    const QString appliesTo = Language::pick(QStringLiteral("Applies to"), QStringLiteral("Áp dụng cho"));
    m_scope = picker(appliesTo, 220);
    m_scope->addItem(Language::pick(QStringLiteral("Every app"), QStringLiteral("Mọi app")));
    m_scope->addItem(Language::pick(QStringLiteral("Only these apps"), QStringLiteral("Chỉ những app này")));
    m_scope->addItem(Language::pick(QStringLiteral("Every app except these"), QStringLiteral("Trừ những app này")));
    connect(m_scope, &QComboBox::activated, this, [this](int kind) {
        // The binding passed in still has its old scope, so the list can be read from it before
        // the scope is replaced.
        edit([&](KeyBinding &b) {
            // Switching between the two lists keeps the identifiers; passing through "every app" drops them.
            const QStringList list = b.appScope.bundles();
            b.appScope = kind == onlyApps ? AppScope::only(list) : kind == exceptApps ? AppScope::except(list) : AppScope::all();
        });
    });
    layout->addWidget(new design::Field(appliesTo, design::leadingRow({m_scope})));

    // Shown by refresh() for an empty "only" list. An empty "except" list gets no warning, as it
    // leaves out no app.
    m_emptyScope = new design::Notice(
        design::Notice::Kind::warn,
        Language::pick(QStringLiteral("The list is empty — this shortcut won't work in any app. Add app IDs, one per "
                                      "line."),
                       QStringLiteral("Danh sách đang trống — phím tắt này sẽ không chạy ở app nào. Thêm ID của app, "
                                      "mỗi dòng một app.")));
    layout->addWidget(m_emptyScope);

    const QString bundleLabel = Language::pick(QStringLiteral("App ID"), QStringLiteral("ID của app"));
    m_bundles = new design::CodeEditor(70, false);
    m_bundles->setFixedWidth(320);
    m_bundles->setAccessibleName(bundleLabel);
    m_bundles->textEdit()->setAccessibleName(bundleLabel);
    // Runs on every text change, not at the end of typing. The store's changed signal may then
    // lead to refresh() while the user is still in the editor, which is why refresh() compares
    // lists before it replaces the text.
    connect(m_bundles, &design::CodeEditor::textChanged, this, [this](const QString &text) {
        edit([&](KeyBinding &b) {
            // The kind comes from the stored binding rather than from the picker. With "every app"
            // neither branch applies and the text is ignored; the row is hidden then anyway.
            if (b.appScope.kind() == AppScope::Kind::only)
                b.appScope = AppScope::only(bundleList(text));
            else if (b.appScope.kind() == AppScope::Kind::except)
                b.appScope = AppScope::except(bundleList(text));
        });
    });
    m_bundleRow = new design::Field(bundleLabel, design::leadingRow({m_bundles}),
                                    Language::pick(QStringLiteral("One app per line, for example org.gnome.Terminal"),
                                                   QStringLiteral("Mỗi dòng một app, ví dụ org.gnome.Terminal")));
    layout->addWidget(m_bundleRow);
    return card;
}

// Builds a header with an arrow button and, below it, a foldable part with the timing fields.
// Folding is a state of this widget alone and is not stored.
QWidget *BindingDetail::timingCardContent()
{
    auto *card = new QWidget;
    auto *layout = design::column(card, 0);
    const QString title = Language::pick(QStringLiteral("Timing thresholds"), QStringLiteral("Ngưỡng thời gian"));
    m_timingToggle = new QToolButton;
    m_timingToggle->setCheckable(true);
    m_timingToggle->setArrowType(Qt::RightArrow);
    m_timingToggle->setAutoRaise(true);
    m_timingToggle->setAccessibleName(title);
    auto *header = new QWidget;
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(4);
    headerLayout->addWidget(m_timingToggle);
    headerLayout->addWidget(new design::Eyebrow(title));
    headerLayout->addStretch();
    layout->addWidget(header);

    m_timingContent = new QWidget;
    auto *content = design::column(m_timingContent, 10);
    content->setContentsMargins(0, 10, 0, 0);
    const auto current = binding();
    // The fields need a value when they are created, so a binding missing from the store falls
    // back to the default tuning.
    const TriggerTuning tuning = current ? current->tuning : TriggerTuning{};
    m_hold = new TimingField(Language::pick(QStringLiteral("Hold threshold"), QStringLiteral("Ngưỡng giữ phím")),
                             int(tuning.tapThresholdMs), 100, 1500,
                             Language::pick(QStringLiteral("Releasing the modifier faster than this counts as a tap and "
                                                           "opens the palette; slower is treated as resting a hand on it."),
                                            QStringLiteral("Nhả modifier nhanh hơn ngưỡng này thì tính là tap và mở "
                                                           "palette; chậm hơn thì coi như chỉ tì tay.")));
    m_doubleTap = new TimingField(Language::pick(QStringLiteral("Double-tap"), QStringLiteral("Gõ 2 lần")),
                                  int(tuning.doubleTapWindowMs), 150, 1000,
                                  Language::pick(QStringLiteral("The longest gap allowed between the two taps."),
                                                 QStringLiteral("Khoảng cách tối đa giữa hai lần gõ.")));
    m_leader = new TimingField(Language::pick(QStringLiteral("Wait for next key"), QStringLiteral("Chờ phím thứ hai")),
                               int(tuning.leaderTimeoutMs), 500, 10000,
                               Language::pick(QStringLiteral("Armed this long with nothing pressed and it cancels itself."),
                                              QStringLiteral("Armed quá lâu mà không bấm gì thì tự huỷ.")));
    // Each handler writes a single member of the tuning. edit() starts from the stored binding, so
    // the other thresholds keep their values.
    connect(m_hold, &TimingField::committed, this, [this](int ms) { edit([&](KeyBinding &b) { b.tuning.tapThresholdMs = ms; }); });
    connect(m_doubleTap, &TimingField::committed, this,
            [this](int ms) { edit([&](KeyBinding &b) { b.tuning.doubleTapWindowMs = ms; }); });
    connect(m_leader, &TimingField::committed, this, [this](int ms) { edit([&](KeyBinding &b) { b.tuning.leaderTimeoutMs = ms; }); });
    m_passthrough = checkBox(Language::pick(QStringLiteral("Hand unbound keys back to the app"),
                                            QStringLiteral("Trả phím chưa gán về cho app")));
    // clicked matters here because refresh() calls setChecked() on this box without a signal
    // blocker; with toggled, loading a value would write it back to the store.
    connect(m_passthrough, &QCheckBox::clicked, this,
            [this](bool on) { edit([&](KeyBinding &b) { b.tuning.unboundKeyPassthrough = on; }); });
    for (QWidget *field : {static_cast<QWidget *>(m_hold), static_cast<QWidget *>(m_doubleTap), static_cast<QWidget *>(m_leader)})
        content->addWidget(field);
    content->addWidget(new design::Field(Language::pick(QStringLiteral("Other keys"), QStringLiteral("Phím lạ")), m_passthrough));
    // The fold starts closed, matching the unchecked button and its right arrow. toggled fires on
    // a change of state only, so these three starting values have to agree by themselves.
    m_timingContent->hide();
    layout->addWidget(m_timingContent);

    connect(m_timingToggle, &QToolButton::toggled, this, [this](bool open) {
        m_timingToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_timingContent->setVisible(open);
    });
    return card;
}

// Looks the binding up afresh on each call and returns a copy, so changing the result does not
// touch the store. The result is empty once the shortcut has been removed, and callers must check
// for that.
std::optional<KeyBinding> BindingDetail::binding() const
{
    for (const KeyBinding &b : m_store.bindings()) {
        if (b.id == m_id)
            return b;
    }
    return std::nullopt;
}

// The one path by which the controls write to the store. It takes the current binding, applies the
// change to that copy and passes the whole binding back, so parts set by other controls survive.
// `change` runs before this returns, which lets callers capture locals by reference.
void BindingDetail::edit(const std::function<void(KeyBinding &)> &change)
{
    auto current = binding();
    // The editor can outlive its shortcut for a moment after a deletion; a late signal from a
    // control then does nothing.
    if (!current)
        return;
    change(*current);
    m_store.updateBinding(*current);
}

// Keeps the order of the lines and any duplicates. For example, " org.a ", an empty line and
// "org.b" give the two entries "org.a" and "org.b".
QStringList BindingDetail::bundleList(const QString &text)
{
    QStringList list;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Spaces and tabs of every kind are trimmed; a carriage return is kept as part of the identifier.
        qsizetype start = 0, end = line.size();
        // The category test takes in the no-break space and other Unicode spaces, but not the tab,
        // which is a control character and so is named separately.
        const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
        while (start < end && blank(line[start]))
            ++start;
        // Stopping at `start` keeps the range valid for a line of blanks alone: the first loop has
        // then moved `start` to `end`, and the line is dropped below.
        while (end > start && blank(line[end - 1]))
            --end;
        if (end > start)
            list << line.mid(start, end - start);
    }
    return list;
}

// Loads the stored binding into the controls. It runs after every store change, including those
// this editor made itself, so it must neither write back nor disturb text being typed.
void BindingDetail::refresh()
{
    const auto current = binding();
    if (!current)
        return;
    m_recorder->setTrigger(current->trigger);
    m_conflict->setVisible(m_store.triggerConflict(*current));

    // The blockers last until the function returns and cover the clearing and refilling of the
    // preset list as well as the new selections.
    const QSignalBlocker blockAction(m_action), blockPreset(m_preset), blockSource(m_source), blockEnabled(m_enabled);
    const int kind = actionKind(current->action);
    m_action->setCurrentIndex(kind);
    m_presetRow->setVisible(kind == presetAction);
    // Refilled each time, because presets may have been added, renamed or deleted since the last
    // change.
    m_preset->clear();
    for (const Preset &preset : m_store.presets())
        m_preset->addItem(preset.name, preset.id);
    const auto *run = current->action.as<TriggerAction::RunPreset>();
    // An index of -1 leaves the picker without a choice. That happens for an action that runs no
    // preset, and also for a deleted preset, since findData() returns -1 when the id is not found.
    m_preset->setCurrentIndex(run ? m_preset->findData(run->id) : -1);
    m_source->setSelection(int(current->effectiveSource()));
    m_enabled->setChecked(current->enabled);

    // Null without the advanced cards. The scope controls are created together, so testing one
    // pointer covers them all.
    if (m_scope) {
        const QSignalBlocker blockScope(m_scope);
        const int scope = scopeKind(current->appScope);
        m_scope->setCurrentIndex(scope);
        m_emptyScope->setVisible(scope == onlyApps && current->appScope.bundles().isEmpty());
        m_bundleRow->setVisible(scope != everyApp);
        // The text being typed stays as it is while it means the same list (a trailing line, spaces).
        if (bundleList(m_bundles->text()) != current->appScope.bundles())
            m_bundles->setText(current->appScope.bundles().join(QLatin1Char('\n')));
    }
    // Stands for the whole timing card in the same way: the three fields and the check box exist
    // together or not at all.
    if (m_hold) {
        m_hold->setValue(int(current->tuning.tapThresholdMs));
        m_doubleTap->setValue(int(current->tuning.doubleTapWindowMs));
        m_leader->setValue(int(current->tuning.leaderTimeoutMs));
        m_passthrough->setChecked(current->tuning.unboundKeyPassthrough);
    }
}

} // namespace settings
