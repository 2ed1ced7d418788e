// Shows every component of the design system, light on the left and dark on the right.
//   tvx_gallery [--appearance light|dark|system] [--screenshot FOLDER]
// With --screenshot it waits until the window is on screen and every motion has settled, saves gallery.png,
// gallery-light.png and gallery-dark.png into FOLDER, and quits.

#include "design/appearancecontroller.h"
#include "design/buttons.h"
#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/keycap.h"
#include "design/logomark.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "platform/linux/portaldesktopappearance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

using namespace design;

namespace {

// Six lines that hold a line comment, a block comment, hex and exponent numbers, a quoted string
// and a template literal with a substitution, so one editor shows them together. The raw string
// starts right after its parenthesis, which avoids an empty first line.
const char *sampleScript = R"(// Turns an amount into words.
async function process(input, ctx) {
  const n = Number(input.trim());   /* 0x1F and 1.5e-3 */
  if (isNaN(n)) return 'not a number';
  return `${n} in words`;
})";

// Paints a strip of palette colours. Each colour is looked up with in(this) while painting rather
// than stored, so the same class serves the light and the dark column.
class Swatches : public QWidget {
public:
    Swatches()
    {
        // Each of the 14 cells is 28 wide, a 22 pixel square plus a gap of 6, which gives 392.
        // Adding a colour means changing the 14 here and in the paint loop as well as the array.
        setFixedSize(14 * 28, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        static const PaletteColor colors[] = {Palette::ground, Palette::surface, Palette::raised,  Palette::ink,
                                              Palette::muted,  Palette::faint,   Palette::line,    Palette::accent,
                                              Palette::onAccent, Palette::select, Palette::warn,   Palette::capFace,
                                              Palette::capEdge, Palette::capInk};
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = 22;
        for (int i = 0; i < 14; ++i) {
            // The outline keeps a swatch visible when its fill matches the panel behind it, as the
            // ground colour does.
            painter.setPen(QPen(Palette::line.in(this), 1));
            painter.setBrush(colors[i].in(this));
            // The half-pixel inset puts the one-pixel outline on whole pixels: swatch 2 starts its
            // path at 56.5 and ends it at 77.5, so its stroke fills pixels 56 to 77.
            painter.drawRoundedRect(QRectF(i * (side + 6) + 0.5, 0.5, side - 1, side - 1), 6, 6);
        }
    }
};

// Room below the row lets glows and shadows, which spill out of their widgets, show in full.
QWidget *row(std::initializer_list<QWidget *> widgets, int spacing = 8, int roomBelow = 0)
{
    // Has no parent yet; the caller's layout adopts it, just as this holder adopts the widgets
    // passed in.
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, roomBelow);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the widgets stay packed at the left.
    layout->addStretch();
    return holder;
}

// Builds one complete half of the gallery and returns it without a parent, for the window's layout
// to take over. Both halves come from the same code and differ only where `dark` is used.
QWidget *column(bool dark)
{
    auto *panel = new QWidget;
    panel->setObjectName(dark ? "dark" : "light");
    // Set on the panel and not on the application: Qt passes it down to the children, so two
    // appearances can stand in one window.
    panel->setPalette(Palette::qtPalette(dark));
    // A plain child widget does not fill its own background, so without this the window's colour
    // would show through in both halves.
    panel->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(7);

    auto *pressed = new LogoMark(28);
    pressed->setFrontDown(true);
    layout->addWidget(row({new LogoMark(44), pressed, new Eyebrow(dark ? "Dark appearance" : "Light appearance"), new Swatches}, 12, 8));

    layout->addWidget(new Eyebrow("Key caps"));
    auto *selected = new Keycap("C", KeycapState::selected, 26);
    layout->addWidget(row({new Keycap("A", KeycapState::assigned, 26), new Keycap("B", KeycapState::free, 26), selected,
                           new Keycap("Space", KeycapState::plain, 26), new Keycap("⌫", KeycapState::assigned, 26),
                           new TriggerCaps(Trigger::keyCombo(40, {ModifierKind::control, ModifierKind::option}), 22),
                           new TriggerCaps(Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left}), 22)},
                          10, 10));

    auto *form = new QWidget;
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(8);
    auto *name = new PlainTextField("Preset name");
    name->setText("Fix grammar");
    formLayout->addWidget(new Field("Name", name));
    auto *key = new PlainTextField("sk-…", true);
    formLayout->addWidget(new Field("API key", key, "Stored encrypted on this machine only."));
    formLayout->addWidget(new Notice(Notice::Kind::warn, "The chord K is already taken by Translate."));
    formLayout->addWidget(new Notice(Notice::Kind::info,
                                     "Scripts run on the selected text with a 30-second limit; their console lines "
                                     "go to the log."));
    layout->addWidget(new Eyebrow("Containers"));
    layout->addWidget(new Card(form, 12));

    layout->addWidget(new Eyebrow("Code editor"));
    auto *editor = new CodeEditor(96, true);
    editor->setText(sampleScript);
    layout->addWidget(editor);
    auto *invalid = new CodeEditor(20, false);
    invalid->setText("{ \"broken\": json");
    // The invalid state is set directly, so the look does not depend on anything parsing the
    // sample.
    invalid->setInvalid(true);
    layout->addWidget(invalid);

    layout->addWidget(new Eyebrow("Controls"));
    layout->addWidget(new SectionSwitcher({{"General", "gearshape"},
                                           {"Presets", "sparkles"},
                                           {"Shortcuts", "keyboard"},
                                           {"Providers", "slider.horizontal.3"}},
                                          1));
    // The argument after the segments is the chosen value, not a position: 1 selects Source and 0
    // selects AI. The appearance picker shows its own column's appearance, whatever the command
    // line chose.
    layout->addWidget(row({new Segmented({{0, "Rendered"}, {1, "Source"}, {2, "Plain text"}}, 1),
                           new Segmented({{0, "AI"}, {1, "Script"}}, 0, true), new LanguagePicker(Language::english),
                           new AppearancePicker(dark ? Appearance::dark : Appearance::light)}));

    layout->addWidget(new Eyebrow("Buttons"));
    auto *disabledPill = new PillButton("Sign in");
    disabledPill->setEnabled(false);
    auto *disabledIcon = new IconButton("trash", "Delete");
    disabledIcon->setEnabled(false);
    auto *hovered = new PillButton("Continue", QString(), true);
    // main finds the button by this name once the window is shown. Both columns use it, so the
    // search returns one button from each.
    hovered->setObjectName("hovered");
    layout->addWidget(row({hovered, new PillButton("Run", "play.fill"), disabledPill,
                           new GhostButton("Copy", "doc.on.doc"), new GhostButton("Reset", "arrow.counterclockwise", true),
                           new TextButton("Later"), new IconButton("plus", "Add"), disabledIcon},
                          8, 22));
    // Keeps the sections at the top when the window is taller than they need. It is a layout item
    // without a widget, so the loop below passes over it.
    layout->addStretch();
    // The sections enter one after the other, as pages do.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *section = layout->itemAt(i)->widget())
            reveal(section, i, 10);
    return panel;
}

// Returns false for an empty capture as well as for a failed write, and prints the path only once
// the file is written.
bool saveShot(const QPixmap &pixmap, const QString &path)
{
    if (pixmap.isNull() || !pixmap.save(path))
        return false;
    std::printf("saved %s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"appearance", "light, dark or system.", "appearance", "light"});
    parser.addOption({"screenshot", "Save screenshots into this folder and quit.", "folder"});
    // Ends the program itself for --help or an unknown option, before any window is made.
    parser.process(app);

    Language::setResolved(Language::english);
    // Declared before the controller built on it, so it is destroyed after it.
    platform::PortalDesktopAppearance desktop;
    AppearanceController appearance(desktop);
    const QString chosen = parser.value("appearance");
    // Anything other than "dark" or "system" falls back to light.
    appearance.apply(chosen == "dark" ? Appearance::dark : chosen == "system" ? Appearance::system : Appearance::light);

    QWidget window;
    window.setWindowTitle("Tavrenix design gallery");
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *light = column(false);
    QWidget *dark = column(true);
    layout->addWidget(light);
    layout->addWidget(dark);
    window.show();
    // One primary button under a pointer on each side, to show the lift and its glow.
    for (auto *button : window.findChildren<PillButton *>("hovered")) {
        const QPointF centre = QRectF(button->rect()).center();
        // The positions are relative to the button, the window and the screen, in that order. They
        // depend on the layout, so the window is shown first.
        QEnterEvent enter(centre, button->mapTo(&window, centre), button->mapToGlobal(centre));
        // Events are sent by hand because a real pointer could hover over only one of the two
        // buttons.
        QApplication::sendEvent(button, &enter);
    }

    if (!parser.isSet("screenshot"))
        return app.exec();

    const QDir folder(parser.value("screenshot"));
    QDir().mkpath(folder.path());
    // Shorter than the 60 seconds the test waits, so a stuck gallery can report its own failure
    // before it is killed.
    QDeadlineTimer deadline(30000);
    QTimer poll;
    int status = 1;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The window handle is null until the native window exists, so it is checked before use.
        const bool ready = window.windowHandle() && window.windowHandle()->isExposed() && Motion::isSettled();
        // Readiness wins over the deadline: a window that becomes ready just after 30 seconds is
        // still captured.
        if (!ready && !deadline.hasExpired())
            return;
        poll.stop();
        if (!ready) {
            std::fprintf(stderr, "the gallery did not settle on screen in time\n");
            app.exit(1);
            return;
        }
        // Capture what the X server shows when the whole window is on screen, else render the widgets.
        window.repaint();
        QScreen *screen = window.screen();
        // The frame must fit on one screen entirely; a window that sticks out by a few pixels is
        // rendered from its widgets instead.
        const bool onScreen = screen && screen->geometry().contains(window.frameGeometry());
        const auto shot = [&](QWidget *widget) {
            // x() and y() are relative to the parent, which matches the window's coordinates only
            // because both columns are its direct children.
            return onScreen ? screen->grabWindow(window.winId(), widget->x(), widget->y(), widget->width(), widget->height())
                            : widget->grab();
        };
        // The first failed save skips the remaining ones and makes the exit status 1.
        const bool saved = saveShot(onScreen ? screen->grabWindow(window.winId()) : window.grab(),
                                    folder.filePath("gallery.png"))
                           && saveShot(shot(light), folder.filePath("gallery-light.png"))
                           && saveShot(shot(dark), folder.filePath("gallery-dark.png"));
        status = saved ? 0 : 1;
        app.exit(status);
    });
    poll.start(50);
    return app.exec();
}
