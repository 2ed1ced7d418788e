/*
 * Exercises colours, appearance switching, widgets and motion of the design layer, mostly on real
 * exposed windows, by comparing pixels, rectangles, signals and accessibility data with fixed
 * expectations. Tests built on DesignTest share three process-wide settings, the application
 * palette, the interface language and the reduced-motion flag, which the fixture resets before and
 * after each test. Motion is checked by polling with a time limit, so a test first waits for a
 * value that shows the motion under way and then for the rest state. The plain TEST cases at the
 * end do not use the fixture and get none of its resets.
 */
#include "design/appearancecontroller.h"
#include "design/buttons.h"
#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/keycap.h"
#include "design/logomark.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/appearance.h"
#include "model/language.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/userdefaults.h"
#include "support/temphome.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace design;

namespace {

// Every test starts from the light application palette and English, and leaves it so.
class DesignTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so the three resets happen while
        // whatever the base provides is still in place.
        TempHomeTest::SetUp();
        QApplication::setPalette(Palette::qtPalette(false));
        Language::setResolved(Language::english);
        Motion::setReduceMotion(false);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early but TearDown still runs, so the next test
        // does not inherit a dark palette, Vietnamese texts or reduced motion.
        QApplication::setPalette(Palette::qtPalette(false));
        Language::setResolved(Language::english);
        Motion::setReduceMotion(false);
        TempHomeTest::TearDown();
    }
};

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the watched widget still paints itself;
        // returning true would swallow the paint and leave the card blank.
        return false;
    }
};

void clickAt(QWidget *widget, const QPointF &point)
{
    // Item centres are fractional, while a mouse click needs whole pixels, so the point is rounded
    // to the nearest one.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point.toPoint());
}

// The items an assistive technology is told are selected.
QList<int> accessibleSelection(QAccessibleInterface *control)
{
    // Indexes are collected in ascending order, so callers can compare the result directly with a
    // one-item list, or with an empty one when nothing is chosen.
    QList<int> selected;
    for (int i = 0; i < control->childCount(); ++i)
        if (control->child(i)->state().selected)
            selected.append(i);
    return selected;
}

} // namespace

TEST_F(DesignTest, PaletteColoursResolveByTheAppearanceTheyAreDrawnIn)
{
    // The colours are written as 0xRRGGBB without an alpha byte. QColor::fromRgb ignores alpha and
    // gives an opaque colour, so the table compares equal only to colours of full opacity.
    struct Case { const char *name; PaletteColor color; QRgb light; QRgb dark; };
    const Case cases[] = {
        {"ground", Palette::ground, 0xF1F3F6, 0x131519},   {"surface", Palette::surface, 0xFFFFFF, 0x1C1F25},
        {"raised", Palette::raised, 0xFAFBFC, 0x232730},   {"ink", Palette::ink, 0x14161A, 0xECEEF2},
        {"muted", Palette::muted, 0x4B5260, 0xAAB1BE},     {"faint", Palette::faint, 0x666E7D, 0x8A92A1},
        {"line", Palette::line, 0xDCE0E7, 0x2B3038},       {"accent", Palette::accent, 0x3355FF, 0x8EA2FF},
        {"onAccent", Palette::onAccent, 0xFFFFFF, 0x0E1330}, {"select", Palette::select, 0xB9D4FF, 0x2C4BA0},
        {"warn", Palette::warn, 0xB37518, 0xE0A340},       {"capFace", Palette::capFace, 0xFCFDFE, 0x2E333D},
        {"capEdge", Palette::capEdge, 0xCFD5DE, 0x14171C}, {"capInk", Palette::capInk, 0x2A2F38, 0xDCE1E9},
    };
    QWidget lightWindow;
    QWidget darkWindow;
    darkWindow.setPalette(Palette::qtPalette(true));
    auto *darkChild = new QWidget(&darkWindow);   // inherits its window's appearance
    for (const Case &c : cases) {
        EXPECT_EQ(c.color.in(&lightWindow), QColor::fromRgb(c.light)) << c.name;
        EXPECT_EQ(c.color.in(darkChild), QColor::fromRgb(c.dark)) << c.name;
        EXPECT_EQ(c.color.in(darkChild).alpha(), 255) << c.name;
    }
    EXPECT_EQ(Palette::surface.resolved(false).redF(), 1.0f);
    // The dark ground is 0x131519, and its bytes 0x13, 0x15 and 0x19 are 19, 21 and 25. Spelling
    // them out checks the channel order apart from fromRgb, which the loop above relies on.
    const QColor ground = Palette::ground.resolved(true);
    EXPECT_EQ(ground.red(), 19);
    EXPECT_EQ(ground.green(), 21);
    EXPECT_EQ(ground.blue(), 25);
    // QColor keeps alpha as a 16-bit integer, so 0.45 comes back as roughly 0.450004 and needs a
    // tolerance.
    EXPECT_NEAR(Palette::accent.in(&lightWindow, 0.45).alphaF(), 0.45, 0.001);
    EXPECT_FALSE(Palette::isDark(nullptr));   // no appearance to ask: light
}

// Each case puts the preference into a known state and reads it back through
// Appearance::current(). Matching is case-sensitive, and both a missing value and an unknown one
// such as "midnight" come out as light.
TEST_F(DesignTest, AppearanceSettingReadsOnlyExactValues)
{
    struct Case { std::optional<QString> stored; Appearance::Value expected; };
    const Case cases[] = {
        {std::nullopt, Appearance::light}, {QStringLiteral("dark"), Appearance::dark},
        {QStringLiteral("system"), Appearance::system}, {QStringLiteral("light"), Appearance::light},
        {QStringLiteral("Dark"), Appearance::light}, {QStringLiteral("SYSTEM"), Appearance::light},
        {QStringLiteral("midnight"), Appearance::light},
    };
    for (const Case &c : cases) {
        // No value means the key is absent, which is different from an empty string. Removing the
        // key, instead of just skipping the write, keeps the case independent of what an earlier
        // one stored.
        if (c.stored)
            platform::UserDefaults::setValue(platform::DefaultsKey::appearance, *c.stored);
        else
            platform::UserDefaults::remove(platform::DefaultsKey::appearance);
        EXPECT_EQ(Appearance::current(), c.expected) << c.stored.value_or("(none)").toStdString();
    }
    EXPECT_EQ(Appearance::label(Appearance::system), QStringLiteral("Match system"));
    // label() looks up the language when it is called, so the same three values give Vietnamese
    // texts from here on without anything being rebuilt.
    Language::setResolved(Language::vietnamese);
    EXPECT_EQ(Appearance::label(Appearance::light), QStringLiteral("Sáng"));
    EXPECT_EQ(Appearance::label(Appearance::dark), QStringLiteral("Tối"));
    EXPECT_EQ(Appearance::label(Appearance::system), QStringLiteral("Theo hệ thống"));
}

/// The contrast ratio of two colours, 1 to 21, as the accessibility guidelines compute it.
double contrast(const QColor &a, const QColor &b)
{
    // Each channel is first turned from its encoded value into linear light, and the three are
    // then weighted, green most and blue least. Weighting the encoded values directly would give
    // wrong ratios.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The lighter colour always goes on top, so the order of the arguments does not matter. White
    // against black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return la > lb ? la / lb : lb / la;
}

// An unchecked box is seen by its edge, which stands out at least 3:1 from the box and from the window around
// it, in both appearances.
TEST_F(DesignTest, AnUncheckedCheckBoxShowsItsEdgeInBothAppearances)
{
    platform::FakeDesktopAppearance desktop;
    AppearanceController controller(desktop);
    for (const bool dark : {false, true}) {
        // The appearance is applied before the window is built, so the box is created and first
        // painted in the scheme under test.
        controller.setCurrent(dark ? Appearance::dark : Appearance::light);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *box = new CheckBox(QStringLiteral("Open at login"), &window);
        box->move(10, 10);
        window.resize(200, 50);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), QStringLiteral("Open at login"));
        QStyleOptionButton option;
        option.initFrom(box);
        // The style gives the indicator in the box's own coordinates, but the picture is of the
        // whole window, so the rectangle is shifted by the box's position, 10 across and 10 down.
        // The sampling below then uses these coordinates as image pixels, which holds at a device
        // pixel ratio of 1.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(box->pos());
        const QImage image = window.grab().toImage();
        // The leftmost column at half height lies on the edge, clear of the corners. The centre
        // can stand for the inside of the box only because the box is unchecked and no tick is
        // drawn there.
        const QColor edge = image.pixelColor(indicator.left(), indicator.center().y());
        const QColor inside = image.pixelColor(indicator.center());
        EXPECT_GE(contrast(edge, inside), 3.0) << (dark ? "dark" : "light");
        EXPECT_GE(contrast(edge, Palette::ground.resolved(dark)), 3.0) << (dark ? "dark" : "light");
    }
    controller.setCurrent(Appearance::light);
}

// Runs one open window through four steps and checks after each that the stored setting, the
// controller's answer, the application style and the card's pixels agree. The window is never
// recreated, so a colour that is read once and kept would show up as a wrong fill.
TEST_F(DesignTest, ApplyingTheAppearanceRecoloursOpenWindowsAtOnce)
{
    platform::FakeDesktopAppearance desktop;
    desktop.set(true);
    AppearanceController controller(desktop);
    QSignalSpy darkChanged(&controller, &AppearanceController::darkChanged);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *card = new Card(new QWidget, 10);
    card->setFixedSize(120, 60);
    layout->addWidget(card);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter paints(card);
    // Samples the middle of the 120 by 60 card, well away from its edge. grab() paints the card as
    // well and so raises the paint count, which is why it is called only after the wait for a
    // repaint.
    const auto cardFill = [card] { return card->grab().toImage().pixelColor(60, 30); };

    // Each step either picks an appearance or changes the desktop's scheme under the current pick.
    struct Step { const char *name; std::optional<Appearance::Value> pick; bool desktopDark; bool expectDark; };
    const Step steps[] = {
        {"dark on a light desktop", Appearance::dark, false, true},
        {"light on a dark desktop", Appearance::light, true, false},
        {"system on a dark desktop", Appearance::system, true, true},
        {"the desktop turns light", std::nullopt, false, false},
    };
    for (const Step &step : steps) {
        // Taken before the desktop changes, since in the last step that change alone has to cause
        // the repaint. The paint made by the previous step's grab is already included and cannot
        // satisfy the wait.
        const int before = paints.count;
        desktop.set(step.desktopDark);
        if (step.pick) {
            controller.setCurrent(*step.pick);
            EXPECT_EQ(platform::UserDefaults::string(platform::DefaultsKey::appearance),
                      Appearance::rawValue(*step.pick));
        }
        EXPECT_EQ(controller.isDark(), step.expectDark) << step.name;
        EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > before; }, 5000)) << step.name;
        EXPECT_EQ(cardFill(), Palette::surface.resolved(step.expectDark)) << step.name;
    }
    // Each step flips the result once: to dark, light, dark and light again. In the second step
    // the desktop turns dark while dark is still picked, which changes nothing, so only the pick
    // that follows it counts.
    EXPECT_EQ(darkChanged.count(), 4);

    // The second argument is the desktop's reduced-motion wish, which has to reach the global
    // Motion flag. The fixture's tear-down switches the flag off again.
    desktop.set(false, true);
    EXPECT_TRUE(Motion::reduceMotion());
}

// A cap is as tall as the given size and never narrower than that, so a single letter or an empty
// label gives a square, while longer labels widen it.
TEST_F(DesignTest, KeycapSizesFollowTheLabel)
{
    Keycap single("K", KeycapState::plain, 22);
    EXPECT_EQ(single.faceRect(), QRectF(0, 0, 22, 22));
    EXPECT_EQ(single.sizeHint().width(), 22);
    Keycap empty("", KeycapState::plain, 22);
    EXPECT_EQ(empty.faceRect().width(), 22);
    Keycap space("Space", KeycapState::plain, 22);
    // The bound works out at 22 + 10.56 - 0.01 = 32.55, so the label has to add real width on top
    // of the square, with a little slack for rounding.
    EXPECT_GT(space.faceRect().width(), 22 + 2 * 5.28 - 0.01);
    Keycap modifier("Ctrl", KeycapState::plain, 22);
    EXPECT_GT(modifier.faceRect().width(), 22);
}

TEST_F(DesignTest, KeysAndTheMarkChangeAtOnceWithReducedMotion)
{
    Motion::setReduceMotion(true);
    Keycap key("A", KeycapState::plain, 30);
    LogoMark mark(40, false);
    key.setState(KeycapState::selected);
    mark.setShown(true);
    mark.setBackDown(true);
    mark.setFrontDown(true);
    // No events are processed between the changes and these checks, so even a very short animation
    // would still be running here and would fail the test.
    EXPECT_FALSE(key.isAnimating());
    EXPECT_FALSE(mark.isAnimating());
    EXPECT_TRUE(Motion::isSettled());
    Motion::setReduceMotion(false);
}

// Follows a key through its looks by watching its graphics effect, which exists only while there
// is something for it to draw. At rest, a selected key keeps the effect for its glow, and a key in
// another look has none.
TEST_F(DesignTest, KeycapStateChangesBounceOnlyAroundSelected)
{
    QWidget window;
    auto *key = new Keycap("A", KeycapState::assigned, 30, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The effect is looked up afresh each time because the key adds and drops it as it animates,
    // and QWidget deletes an effect when it is taken off. A kept pointer could dangle; the cast
    // simply gives null when there is no effect.
    const auto effect = [key] { return qobject_cast<MotionEffect *>(key->graphicsEffect()); };
    EXPECT_EQ(effect(), nullptr);   // a key at rest carries no effect

    // Into selected: the key dips below full size, then rests glowing at full size.
    key->setState(KeycapState::selected);
    // The dip has to be seen first. Waiting only for the end of the animation would also pass for
    // a key that changed its look without any bounce.
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect() && effect()->pose().scale < 0.95; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !key->isAnimating(); }, 5000));
    ASSERT_NE(effect(), nullptr);
    EXPECT_DOUBLE_EQ(effect()->pose().scale, 1.0);
    EXPECT_EQ(effect()->pose().glow, Palette::accent.in(key, 0.45));
    // The glow scales with the key: for a size of 30 its radius is 0.32 × 30 = 9.6.
    EXPECT_DOUBLE_EQ(effect()->pose().glowRadius, 0.32 * 30);

    // Out of selected: the same bounce, and the glow goes.
    key->setState(KeycapState::assigned);
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect() && effect()->pose().scale < 0.95; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !key->isAnimating(); }, 5000));
    EXPECT_EQ(effect(), nullptr);

    // Between the other looks only the colours move: no bounce, no effect at any moment.
    bool sawEffect = false;
    // The key is in the assigned state here, so going to plain, free and back to assigned makes
    // every pass a real change of state.
    for (const KeycapState state : {KeycapState::plain, KeycapState::free, KeycapState::assigned}) {
        key->setState(state);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // The condition is evaluated on each poll, the first time right after the change, so
            // the flag remembers an effect that appears and is gone again before the key comes to
            // rest.
            sawEffect = sawEffect || effect();
            return !key->isAnimating();
        }, 5000));
    }
    EXPECT_FALSE(sawEffect);
}

TEST_F(DesignTest, TriggerCapsInBothLanguages)
{
    using K = ModifierKind;
    using S = ModifierSide;
    // Built from UTF-8 because the Vietnamese words contain letters outside Latin-1.
    const auto cap = [](const char *s) { return CapToken{CapToken::cap, QString::fromUtf8(s)}; };
    const auto word = [](const char *s) { return CapToken{CapToken::text, QString::fromUtf8(s)}; };
    struct Case {
        const char *name;
        Trigger trigger;
        QList<CapToken> english;
        QList<CapToken> vietnamese;
    };
    // A hold is announced by a word and a double tap by showing the cap twice. The side stands
    // before the cap in English ("right" Alt) and after it in Vietnamese (Alt "phải"), and it is
    // left out when either side will do. Key code 40 shows as K, while 122 shows as "key122".
    const Case cases[] = {
        {"combo keeps the stored order", Trigger::keyCombo(40, {K::shift, K::command}),
         {cap("Shift"), cap("Super"), cap("K")}, {cap("Shift"), cap("Super"), cap("K")}},
        {"combo without modifiers", Trigger::keyCombo(122, {}), {cap("key122")}, {cap("key122")}},
        {"hold right", Trigger::modifierHold({K::option, S::right}), {word("hold"), word("right"), cap("Alt")},
         {word("giữ"), cap("Alt"), word("phải")}},
        {"hold any", Trigger::modifierHold({K::control, S::any}), {word("hold"), cap("Ctrl")},
         {word("giữ"), cap("Ctrl")}},
        {"double-tap left", Trigger::modifierDoubleTap({K::option, S::left}), {word("left"), cap("Alt"), cap("Alt")},
         {cap("Alt"), cap("Alt"), word("trái")}},
        {"double-tap any", Trigger::modifierDoubleTap({K::command, S::any}), {cap("Super"), cap("Super")},
         {cap("Super"), cap("Super")}},
    };
    for (const Case &c : cases) {
        Language::setResolved(Language::english);
        EXPECT_EQ(caps(c.trigger), c.english) << c.name;
        Language::setResolved(Language::vietnamese);
        EXPECT_EQ(caps(c.trigger), c.vietnamese) << c.name;
    }

    // The row reads the language when drawn: its width follows a change of language.
    Language::setResolved(Language::english);
    // The same row object is measured under both languages. The English and Vietnamese words
    // differ in width and place, so equal widths would mean the row had kept the texts it was
    // created with.
    TriggerCaps row(Trigger::modifierDoubleTap({K::shift, S::right}), 20);
    const int englishWidth = row.sizeHint().width();
    Language::setResolved(Language::vietnamese);
    EXPECT_NE(row.sizeHint().width(), englishWidth);
}

namespace {
// The kind of colouring over `part` (its first occurrence at or after `from`) of `text`: one kind for the whole
// part, "none" for no colour, "mixed" otherwise.
std::string colouring(const QString &text, const QString &part, int from = 0)
{
    const int start = int(text.indexOf(part, from));
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a string.
    EXPECT_GE(start, 0) << part.toStdString();
    const QList<JsHighlight::Span> spans = JsHighlight::spans(text);
    std::optional<std::string> kind;
    for (int i = start; i < start + part.size(); ++i) {
        std::string here = "none";
        // The names are looked up by the numeric value of the span's kind, so their order must
        // match the order of the JsHighlight::Kind enumerators. The loop does not stop at a match:
        // if two spans covered one character, the later one in the list would decide.
        for (const JsHighlight::Span &span : spans)
            if (i >= span.start && i < span.start + span.length)
                here = std::array{"number", "keyword", "string", "comment"}[int(span.kind)];
        // The first character sets the kind and every later one must agree. If only the "1.5" of
        // "1.5e-3" were coloured, the answer would be "mixed" and not "number", so partial
        // colouring cannot pass.
        if (kind && *kind != here)
            return "mixed";
        kind = here;
    }
    // The kind is still unset only if the part was empty and the loop never ran.
    return kind.value_or("none");
}
} // namespace

TEST_F(DesignTest, JavaScriptColouringFollowsTheRulesInOrder)
{
    struct Case { const char *text; const char *part; const char *kind; };
    // Several cases cross a line break on purpose, to tell what may span lines (block comments,
    // template strings) from what may not (quoted strings). In the last one the C++ escapes stand
    // for 'it\'s', where the escaped quote must not end the string.
    const Case cases[] = {
        {"const x = 0x1F;", "const", "keyword"},
        {"const x = 0x1F;", "0x1F", "number"},
        {"let constant = 1;", "constant", "none"},                       // whole words only
        {"x = 'if we return';", "'if we return'", "string"},              // strings win over keywords
        {"// say \"hi\" 42", "// say \"hi\" 42", "comment"},              // comments win over everything
        {"s = \"a // b\"; f()", "// b\"; f()", "comment"},                // even over the string they start in
        {"/* one\nreturn 2\n*/ x", "/* one\nreturn 2\n*/", "comment"},
        {"/* one\nreturn 2\n*/ x", " x", "none"},
        {"/* open\nreturn 2", "return", "keyword"},                      // unclosed: not a comment
        {"a = \"no close\nreturn", "\"no close", "none"},                 // quotes end on their own line
        {"t = `one\ntwo`;", "`one\ntwo`", "string"},                     // template strings may span lines
        {"n = 1.5e-3;", "1.5e-3", "number"},
        {"a1 = 2;", "a1", "none"},
        {"s = 'it\\'s';", "'it\\'s'", "string"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colouring(QString::fromUtf8(c.text), QString::fromUtf8(c.part)), c.kind) << c.text << " | " << c.part;
}

TEST_F(DesignTest, CodeEditorColoursAsFormatsOutsideTheUndoHistory)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new CodeEditor(100, true);
    layout->addWidget(editor);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy edits(editor, &CodeEditor::textChanged);
    QTextDocument *document = editor->textEdit()->document();
    // The colours are read from the block's layout, where highlighting puts its formats, and not
    // from the document's own character formats, whose changes would enter the undo history. An
    // invalid colour means that no format covers the column.
    const auto colourAt = [document](int blockNumber, int column) -> QColor {
        const QTextBlock block = document->findBlockByNumber(blockNumber);
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (column >= range.start && column < range.start + range.length)
                return range.format.foreground().color();
        return QColor();
    };
    const QColor comment = JsHighlight::color(JsHighlight::Kind::comment, false);
    const QColor keyword = JsHighlight::color(JsHighlight::Kind::keyword, false);

    editor->setText(QStringLiteral("/* a\nb\nc */ if"));
    EXPECT_EQ(edits.count(), 0);   // the caller's own change is not echoed
    EXPECT_EQ(colourAt(1, 0), comment);   // every line of a block comment
    EXPECT_EQ(colourAt(2, 0), comment);
    EXPECT_EQ(colourAt(2, 6), keyword);

    // Opening a comment on the first line re-colours the line below; undo takes back only the typed text.
    editor->setText(QStringLiteral("x = 1;\nreturn 2 */ y"));
    EXPECT_EQ(colourAt(1, 0), keyword);
    EXPECT_EQ(document->availableUndoSteps(), 0);
    // A cursor made from the document stands at its very start, so the typed characters land in
    // front of the "x".
    editor->textEdit()->setTextCursor(QTextCursor(document));
    editor->textEdit()->setFocus();
    QTest::keyClicks(editor->textEdit(), QStringLiteral("/*"));
    // Each typed character is reported on its own, so two keys give two signals, and the last one
    // carries the whole text.
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(edits.last().first().toString(), QStringLiteral("/*x = 1;\nreturn 2 */ y"));
    EXPECT_EQ(colourAt(0, 3), comment);
    EXPECT_EQ(colourAt(1, 0), comment);
    EXPECT_EQ(colourAt(1, 11), QColor());
    // Qt joins consecutive typing into one undo step, so a single undo removes both characters. If
    // the re-colouring had been recorded too, this undo might only take back a format, and more
    // steps would be left over.
    editor->textEdit()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("x = 1;\nreturn 2 */ y"));
    EXPECT_EQ(colourAt(1, 0), keyword);
    EXPECT_FALSE(document->isUndoAvailable());

    // A dark appearance re-colours with the dark values.
    window.setPalette(Palette::qtPalette(true));
    // Checked straight after the palette change, without waiting for events, so the re-colouring
    // has to happen while the change is being handled.
    EXPECT_EQ(colourAt(1, 0), JsHighlight::color(JsHighlight::Kind::keyword, true));
    EXPECT_EQ(editor->textEdit()->palette().color(QPalette::Text), Palette::ink.resolved(true));

    // Without colouring the text is plain ink.
    editor->setJs(false);
    EXPECT_EQ(colourAt(1, 0), QColor());
}

// Identifies segments by the value given with each label, not by their position. A click is always
// reported, even on the chosen segment, but the thumb moves only when the choice changes.
TEST_F(DesignTest, SegmentedReportsEveryClickAndMaySelectNothing)
{
    Segmented control({{QStringLiteral("a"), QStringLiteral("Alpha")}, {QStringLiteral("b"), QStringLiteral("Beta")}},
                      QStringLiteral("a"));
    control.resize(control.sizeHint().width() * 2, control.sizeHint().height());
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    QSignalSpy activated(&control, &Segmented::activated);

    clickAt(&control, control.itemRect(0).center());   // the segment already chosen
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.last().first().toString(), QStringLiteral("a"));
    EXPECT_EQ(control.selection().toString(), QStringLiteral("a"));
    EXPECT_FALSE(control.isGliding());

    clickAt(&control, control.itemRect(1).center());
    EXPECT_EQ(activated.last().first().toString(), QStringLiteral("b"));
    // Asked right after the click, before any events are processed, so the glide has to start
    // within the click itself.
    EXPECT_TRUE(control.isGliding());   // one thumb travels...
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control.isGliding(); }, 5000));
    EXPECT_EQ(control.thumbRect(), control.itemRect(1));   // ...and rests under the new segment

    // A value that belongs to no segment clears the choice: the thumb rectangle becomes empty and
    // selection() gives an invalid QVariant, not the unknown value and not the previous one.
    control.setSelection(QStringLiteral("zzz"));
    EXPECT_TRUE(control.thumbRect().isEmpty());
    EXPECT_EQ(control.selection(), QVariant());

    Segmented compact({{1, QStringLiteral("One")}}, 1, true);
    // 1 less track padding and 2 less segment padding, at top and at bottom.
    EXPECT_EQ(control.sizeHint().height() - compact.sizeHint().height(), 6);
}

TEST_F(DesignTest, SectionSwitcherWithoutAMatchingTabDrawsNoThumb)
{
    const QList<SectionSwitcher::Item> items = {
        {QStringLiteral("General"), QStringLiteral("gearshape")},
        {QStringLiteral("General"), QStringLiteral("gearshape")},   // same title, still its own tab
        {QStringLiteral("Plan"), QStringLiteral("creditcard")},
    };
    // With three tabs the valid indexes are 0 to 2, so these two lie just below and just above the
    // range.
    for (const int selection : {-1, 3}) {
        SectionSwitcher switcher(items, selection);
        switcher.resize(switcher.sizeHint());
        switcher.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&switcher));
        EXPECT_TRUE(switcher.thumbRect().isEmpty()) << selection;
        QSignalSpy clicked(&switcher, &TrackControl::itemClicked);
        clickAt(&switcher, switcher.itemRect(1).center());
        ASSERT_EQ(clicked.count(), 1);
        // The first two tabs share a title, so reporting 1 shows that tabs are told apart by
        // position. A lookup by title would have found tab 0.
        EXPECT_EQ(clicked.last().first().toInt(), 1);
        EXPECT_EQ(switcher.selectedIndex(), 1);
        EXPECT_EQ(switcher.thumbRect(), switcher.itemRect(1));   // appears in place, nothing to glide from
    }
}

TEST_F(DesignTest, PickersReportTheirCaseAndNameItInTheInterfaceLanguage)
{
    LanguagePicker language(Language::system);
    AppearancePicker appearance(Appearance::light);
    // The list type is spelled out because the two pointers have different classes and a plain
    // braced list could not deduce a common one.
    for (TrackControl *picker : std::initializer_list<TrackControl *>{&language, &appearance}) {
        picker->resize(picker->sizeHint());
        // Both pickers hold three items, so the expected size is the same for each: 2 + 72 + 2 + 2
        // = 78 wide and 2 + 20 + 2 = 24 high.
        EXPECT_EQ(picker->sizeHint(), QSize(2 + 24 * 3 + 2 + 2, 2 + 20 + 2));
    }
    QSignalSpy languageSpy(&language, &LanguagePicker::activated);
    QSignalSpy appearanceSpy(&appearance, &AppearancePicker::activated);
    // The expected order of the languages is Vietnamese, English, system, and of the appearances
    // light, dark, system, so index 0 and index 1 here stand for Vietnamese and dark.
    clickAt(&language, language.itemRect(0).center());
    clickAt(&appearance, appearance.itemRect(1).center());
    EXPECT_EQ(languageSpy.last().first().value<Language::Value>(), Language::vietnamese);
    EXPECT_EQ(appearanceSpy.last().first().value<Appearance::Value>(), Appearance::dark);

    EXPECT_EQ(language.toolTipFor(0), QStringLiteral("Tiếng Việt"));
    EXPECT_EQ(language.toolTipFor(1), QStringLiteral("English"));
    EXPECT_EQ(language.toolTipFor(2), QStringLiteral("Match system"));
    EXPECT_EQ(appearance.toolTipFor(2), QStringLiteral("Match system"));
    // The tool tips are composed when asked for. Languages keep their own names whatever the
    // interface language, so that users can find theirs, while "Match system" and the appearances
    // are translated.
    Language::setResolved(Language::vietnamese);
    EXPECT_EQ(language.toolTipFor(1), QStringLiteral("English"));
    EXPECT_EQ(language.toolTipFor(2), QStringLiteral("Theo hệ thống"));
    EXPECT_EQ(appearance.toolTipFor(1), QStringLiteral("Tối"));
}

// Puts four kinds of control through the same steps: names, roles and hierarchy first, then
// selection changed from code, by mouse and by an accessibility action. The order matters, since
// each step starts from the item selected by the one before.
TEST_F(DesignTest, EveryItemIsAnAccessibleElementAndOnlyTheChosenOneIsSelected)
{
    // All four controls start with their last item chosen, index 2 for the pickers and index 1 for
    // the two-item ones. The loop relies on this when it expects the last item to be selected at
    // first.
    LanguagePicker language(Language::system);
    AppearancePicker appearance(Appearance::system);
    Segmented segmented({{1, QStringLiteral("Alpha")}, {2, QStringLiteral("Beta")}}, 2);
    SectionSwitcher switcher({{QStringLiteral("General"), QStringLiteral("gearshape")},
                              {QStringLiteral("Plan"), QStringLiteral("creditcard")}},
                             1);
    struct Case {
        TrackControl *control;
        QAccessible::Role role;
        QStringList english;
        QStringList vietnamese;
    };
    const Case cases[] = {
        {&language, QAccessible::RadioButton,
         {QStringLiteral("Tiếng Việt"), QStringLiteral("English"), QStringLiteral("Match system")},
         {QStringLiteral("Tiếng Việt"), QStringLiteral("English"), QStringLiteral("Theo hệ thống")}},
        {&appearance, QAccessible::RadioButton,
         {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Match system")},
         {QStringLiteral("Sáng"), QStringLiteral("Tối"), QStringLiteral("Theo hệ thống")}},
        {&segmented, QAccessible::RadioButton, {QStringLiteral("Alpha"), QStringLiteral("Beta")},
         {QStringLiteral("Alpha"), QStringLiteral("Beta")}},
        {&switcher, QAccessible::PageTab, {QStringLiteral("General"), QStringLiteral("Plan")},
         {QStringLiteral("General"), QStringLiteral("Plan")}},
    };
    for (const Case &c : cases) {
        TrackControl &control = *c.control;
        SCOPED_TRACE(control.metaObject()->className());
        control.resize(control.sizeHint());
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
        QAccessibleInterface *group = QAccessible::queryAccessibleInterface(&control);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->childCount(), c.english.size());
        const int last = group->childCount() - 1;

        // The same accessible items are asked in both languages, so a name stored when the item
        // was created would fail in the second round.
        for (const Language::Value interface : {Language::english, Language::vietnamese}) {
            Language::setResolved(interface);
            const QStringList &expected = interface == Language::english ? c.english : c.vietnamese;
            for (int i = 0; i <= last; ++i) {
                QAccessibleInterface *item = group->child(i);
                EXPECT_EQ(item->text(QAccessible::Name), expected[i]) << i;
                EXPECT_EQ(item->role(), c.role);
                EXPECT_EQ(item->parent(), group);
                EXPECT_EQ(group->indexOfChild(item), i);
            }
        }
        Language::setResolved(Language::english);

        EXPECT_EQ(accessibleSelection(group), QList<int>{last});
        // Both roles report the chosen item as selected, but only a radio button also reports it
        // as checked; a page tab does not.
        EXPECT_EQ(group->child(last)->state().checked, c.role == QAccessible::RadioButton);
        EXPECT_FALSE(group->child(0)->state().checked);

        control.setSelectedIndex(0);
        EXPECT_EQ(accessibleSelection(group), QList<int>{0});

        // childAt() takes screen coordinates, whereas item rectangles are relative to the control,
        // so the point is mapped for the lookup and used unmapped for the click.
        const QPoint centre = control.itemRect(last).center().toPoint();
        EXPECT_EQ(group->childAt(control.mapToGlobal(centre).x(), control.mapToGlobal(centre).y()), group->child(last));
        clickAt(&control, centre);
        EXPECT_EQ(accessibleSelection(group), QList<int>{last});

        // Pressing an item from an assistive technology is a click.
        QSignalSpy clicked(&control, &TrackControl::itemClicked);
        // The mouse click above left the last item chosen, so pressing the first is a real change.
        // The spy was created after that click and therefore counts only this press.
        group->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.last().first().toInt(), 0);
        EXPECT_EQ(accessibleSelection(group), QList<int>{0});

        control.setSelectedIndex(-1);   // nothing chosen: nothing selected
        EXPECT_TRUE(accessibleSelection(group).isEmpty());
    }
}

TEST_F(DesignTest, SpringsRetargetAndStartLate)
{
    SpringValue spring(0);
    // The third argument delays the start. No events have been processed when the checks below
    // run, so the value is still exactly 0 although the spring already counts as moving.
    spring.animateTo(100, {0.3, 0.8}, 50);
    EXPECT_TRUE(spring.isMoving());   // waiting for its start counts as moving
    EXPECT_FALSE(Motion::isSettled());
    EXPECT_EQ(spring.value(), 0);
    // Waiting for a value past 20 makes sure the spring is in flight before it is given a new
    // target.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spring.value() > 20; }, 5000));
    spring.animateTo(-10, {0.3, 0.8});   // a change of mind mid-flight carries on from where it is
    // Had the new animation restarted from 0 or jumped to its target of -10, the value would no
    // longer be above 20.
    EXPECT_GT(spring.value(), 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !spring.isMoving(); }, 5000));
    // An exact comparison: the spring must end on the target itself, not merely close to it.
    EXPECT_EQ(spring.value(), -10);
    EXPECT_TRUE(Motion::isSettled());
}

// Compares the cache with an uncached blur for every radius of a fade. One cache serves all the
// steps, so a result left over from an earlier image would differ from the fresh blur in a later
// step.
TEST_F(DesignTest, ABlurCacheGivesTheSamePixelsAsAFreshBlurAcrossAFadeAndAChangedImage)
{
    const auto card = [](const QColor &color, qreal ratio) {
        QImage image(40, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(8, 6, 20, 10, color);
        painter.end();
        // The ratio is set only after painting, so it changes no pixels. The second and third
        // steps therefore differ in nothing but the ratio, and a cache that recognised an image by
        // its pixels alone would return the wrong one.
        image.setDevicePixelRatio(ratio);
        return image;
    };
    const struct {
        QImage image;
        const char *what;
    } steps[] = {
        {card(Qt::red, 1), "a fade in"},
        {card(Qt::blue, 1), "the widget repainted"},
        {card(Qt::blue, 2), "moved to a denser screen"},
        {card(Qt::red, 1), "back to the first"},
    };
    BlurCache cache;
    for (const auto &step : steps) {
        // The radius falls from 6 to 0 in 25 values. A quarter is exact in binary, so the loop
        // does reach 0, the case without any blur.
        for (qreal radius = 6; radius >= 0; radius -= 0.25) {
            const QImage fresh = blurred(step.image, radius);
            const QImage cached = cache.blurred(step.image, radius);
            EXPECT_EQ(cached, fresh) << step.what << ", radius " << radius;
            EXPECT_EQ(cached.devicePixelRatio(), fresh.devicePixelRatio()) << step.what << ", radius " << radius;
        }
    }
}

TEST_F(DesignTest, EntrancesAndBlurFadesCarryTheEffectOnlyOnTheWay)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *item = new Card(new QWidget, 8);
    layout->addWidget(item);
    const auto effect = [item] { return qobject_cast<MotionEffect *>(item->graphicsEffect()); };

    // The entrance is set up before the window is shown, so the item is never drawn in its final
    // place first.
    reveal(item, 1, 18);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(effect(), nullptr);
    EXPECT_EQ(effect()->pose().opacity, 0);    // starts unseen, 18 below and blurred by 0.45 × 18
    EXPECT_DOUBLE_EQ(effect()->pose().offset.y(), 18);
    EXPECT_DOUBLE_EQ(effect()->pose().blur, 0.45 * 18);
    // A finished entrance takes its effect off again, after which the item is drawn directly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect() == nullptr; }, 5000));

    // A motion that starts at rest is drawn plainly until its pose changes something: Qt cannot paint
    // backgrounds (scroll areas, text fields) through an effect that only passes its widget through.
    BlurFade::hide(item, {0.2, 1});
    EXPECT_EQ(effect(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect() != nullptr; }, 5000));
    // The widget is hidden only at the end of the fade, so the wait above can see the effect while
    // the item is still on screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->isHidden(); }, 5000));
    EXPECT_EQ(effect(), nullptr);
    BlurFade::show(item, {0.2, 1}, 0.9);
    EXPECT_TRUE(item->isVisible());
    ASSERT_NE(effect(), nullptr);
    EXPECT_DOUBLE_EQ(effect()->pose().blur, 8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect() == nullptr; }, 5000));

    // A bouncy fade overshoots rest: an opacity past 1 draws as rest, so the item is drawn plainly then too.
    auto *fade = WidgetMotion::of(item);
    Pose faded;
    faded.opacity = 0;
    // Position 0 of the motion is the hidden pose and position 1 is rest. This pose differs from
    // rest only in opacity, so an overshoot past 1 has no offset or blur left to draw.
    fade->setHiddenPose(faded);
    fade->jumpTo(0);
    fade->animateTo(1, {0.4, 0.3});
    bool carriedAtRest = false;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        carriedAtRest = carriedAtRest || (effect() && effect()->pose().isIdentity());
        // A missing effect is not enough to end the wait, because the effect is also taken off
        // during an overshoot, while the spring is still moving. Only together with isSettled() is
        // the whole motion covered.
        return effect() == nullptr && Motion::isSettled();
    }, 5000));
    EXPECT_FALSE(carriedAtRest);

    // With reduced motion an entrance shows the item in place from its first frame.
    Motion::setReduceMotion(true);
    auto *late = new Card(new QWidget, 8);
    reveal(late, 0, 10);
    layout->addWidget(late);
    late->show();
    // Checked without processing any events, so the effect must be absent from the outset and not
    // just removed quickly. The fixture turns reduced motion off again afterwards.
    EXPECT_EQ(late->graphicsEffect(), nullptr);
}

// Sends the same enter and leave events to every kind of button. The hover value rises to 1 even
// for a disabled button or one that does not lift, so waiting for it shows that the event arrived
// before isLifted() is judged.
TEST_F(DesignTest, ButtonsLiftOnlyWhereTheyShould)
{
    struct Case {
        const char *name;
        LiftButton *button;
        bool enabled;
        bool liftsOnHover;
        QSize size;
    };
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    const Case cases[] = {
        {"pill", new PillButton(QStringLiteral("Go"), QString(), true), true, true, {0, 30}},
        {"disabled pill", new PillButton(QStringLiteral("Go")), false, false, {0, 30}},
        {"ghost", new GhostButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc")), true, true, {0, 30}},
        {"compact ghost", new GhostButton(QStringLiteral("Copy"), QString(), true), true, true, {0, 24}},
        {"icon", new IconButton(QStringLiteral("plus"), QStringLiteral("Add")), true, false, {24, 22}},
        {"text", new TextButton(QStringLiteral("Later")), true, false, {0, 0}},
    };
    for (const Case &c : cases) {
        c.button->setEnabled(c.enabled);
        layout->addWidget(c.button);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case &c : cases) {
        // A zero in the table means that the width or height depends on the label and is not
        // checked.
        if (c.size.height()) {
            EXPECT_EQ(c.button->sizeHint().height(), c.size.height()) << c.name;
        }
        if (c.size.width()) {
            EXPECT_EQ(c.button->sizeHint().width(), c.size.width()) << c.name;
        }
        const QPointF centre = QRectF(c.button->rect()).center();
        // The event is made by hand, with the position relative to the button, the window and the
        // screen, so the test does not depend on where the real pointer is.
        QEnterEvent enter(centre, c.button->mapTo(&window, centre), c.button->mapToGlobal(centre));
        QApplication::sendEvent(c.button, &enter);
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.button->hover() == 1; }, 5000)) << c.name;
        EXPECT_EQ(c.button->isLifted(), c.liftsOnHover) << c.name;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.button, &leave);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !c.button->isLifted(); }, 5000)) << c.name;
    }

    // A press shrinks even a button that does not lift, and it springs back on release.
    auto *icon = cases[4].button;
    QSignalSpy clicked(icon, &QAbstractButton::clicked);
    QTest::mousePress(icon, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto *effect = qobject_cast<MotionEffect *>(icon->graphicsEffect());
        return effect && effect->pose().scale < 0.97;
    }, 5000));
    QTest::mouseRelease(icon, Qt::LeftButton);
    // The release happens over the button, so the press and the release together make exactly one
    // click, even though the button was drawn smaller in between.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !icon->isLifted(); }, 5000));
}

TEST_F(DesignTest, LogoMarkKeepsItsSquareWhileHiddenAndEnters)
{
    LogoMark mark(48, false);
    EXPECT_EQ(mark.sizeHint(), QSize(48, 48));
    mark.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mark));
    EXPECT_EQ(mark.graphicsEffect(), nullptr);   // nothing shown, no shadow
    mark.setShown(true);
    mark.setFrontDown(true);
    // Showing the mark and pressing its front part start motion at once, so this holds before any
    // events are processed.
    EXPECT_TRUE(mark.isAnimating());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mark.isAnimating(); }, 5000));
    auto *shadow = qobject_cast<MotionEffect *>(mark.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    // The shadow grows with the mark: at 48 its radius is 0.12 × 48 = 5.76 and it is set 0.06 × 48
    // = 2.88 lower. It stays after the motion has ended.
    EXPECT_DOUBLE_EQ(shadow->pose().glowRadius, 0.12 * 48);
    EXPECT_DOUBLE_EQ(shadow->pose().glowOffset.y(), 0.06 * 48);
}

TEST(EyebrowTest, VietnameseCapitalsKeepTheirMarksInsideTheLabel)
{
    design::Eyebrow eyebrow(QStringLiteral("Đầu vào"));
    eyebrow.adjustSize();
    const QFontMetricsF metrics(eyebrow.font());
    const qreal baseline = eyebrow.contentsRect().top() + metrics.ascent();
    // The top of the tight rectangle is measured from the baseline and is negative for ink above
    // it. Adding it to the baseline gives the topmost inked row, which must not lie above the
    // label's own top edge at 0.
    EXPECT_GE(baseline + metrics.tightBoundingRect(eyebrow.text()).top(), 0) << "the marks above the capitals are cut off";
    EXPECT_GE(eyebrow.sizeHint().height(), baseline + metrics.descent());
}

TEST(DisclosureTest, TheHeaderOpensAndClosesTheGroup)
{
    auto *content = new QWidget;
    design::Disclosure group(QStringLiteral("Model and advanced"), content);
    // The group has to be shown first, since isVisible() is false for a child of a hidden window
    // and could not tell an open group from a closed one.
    group.show();
    QSignalSpy toggled(&group, &design::Disclosure::toggled);
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(group.header()->accessibleName(), QStringLiteral("Model and advanced"));
    group.header()->click();
    EXPECT_TRUE(group.isExpanded());
    EXPECT_TRUE(content->isVisible());
    group.header()->click();
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(toggled.size(), 2);
    // Expanding from code shows the content just as a click does but must not emit toggled(), so
    // the count stays at the two clicks.
    group.setExpanded(true);
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(toggled.size(), 2) << "only the user's clicks are reported";
}

TEST(FieldTest, TheHintCanChange)
{
    design::Field field(QStringLiteral("Result"), new QWidget);
    // An empty and a null QString compare equal, so this only requires that the hint starts
    // without text.
    EXPECT_EQ(field.hint(), QString());
    field.setHint(QStringLiteral("Overwrites the selection."));
    EXPECT_EQ(field.hint(), QStringLiteral("Overwrites the selection."));
}

TEST(LeadingRowTest, ControlsKeepTheirWidthsAtTheStartOfAWideRow)
{
    auto *first = new QWidget;
    first->setFixedSize(120, 20);
    auto *second = new QWidget;
    second->setFixedSize(40, 20);
    // The row becomes the parent of both widgets, as checked below, so deleting the row deletes
    // them too and they need no owner of their own.
    std::unique_ptr<QWidget> row(design::leadingRow({first, second}, 8));
    row->resize(600, 20);
    row->show();
    // Layouts place their widgets when events are processed, so the positions are read only after
    // this.
    QCoreApplication::processEvents();
    EXPECT_EQ(first->parentWidget(), row.get());
    EXPECT_EQ(first->geometry(), QRect(0, 0, 120, 20));
    // The second widget starts at 120 + 8 = 128. Both take up 168 of the 600 pixels, and the other
    // 432 must stay empty at the end without widening the widgets or the gap.
    EXPECT_EQ(second->geometry(), QRect(128, 0, 40, 20));
}
