#pragma once

#include "design/motion.h"
#include "onboarding/stepclock.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace design {
class Keycap;
class LogoMark;
} // namespace design

namespace onboarding {

class TaglineText;

/// The first onboarding page: a short scripted demonstration in which a misspelt line is selected, the shortcut
/// keys light up one after another and the corrected line streams in word by word, ending with a replay button.
/// The script starts when the page is shown and is cancelled when it is hidden or destroyed; showing the page
/// again starts over from the blank page. With reduced motion the end result shows at once. Main thread.
class Hero : public QWidget {
    Q_OBJECT
public:
    /// The stage of the script, in the order it plays.
    enum class Beat { blank, logo, typo, k1, k2, k3, stream, done };
    Q_ENUM(Beat)

    /// `clock` drives the waits between beats (a real clock when absent); it must outlive the page.
    explicit Hero(StepClock *clock = nullptr, QWidget *parent = nullptr);
    ~Hero() override;

    Beat beat() const { return m_beat; }
    /// Where the selection highlight is going, 0 (none) to 1 (all the misspelt text).
    qreal selection() const { return m_selection; }
    /// How many corrected words are showing.
    int words() const { return m_words; }
    /// True while a run of the script is waiting for its next beat.
    bool isPlaying() const { return m_run != nullptr; }

    /// Runs the script from where the page stands: a first run from the blank page, a replay from its end.
    /// Replaces a run in progress.
    void play();

    /// The misspelt lines and the corrected lines split into words (English in either interface language).
    static QStringList before();
    static QList<QStringList> after();
    /// The share of the whole misspelt text that line `line` covers, as (from, to) fractions.
    static std::pair<qreal, qreal> share(int line);
    /// The number of corrected words in the lines before `line`; the number of lines gives the total.
    static int wordsBefore(int line);

signals:
    void beatChanged(Beat beat);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // How a change of the state moves: a spring, an eased curve (`easeOut` seconds) or not at all.
    struct Move {
        std::optional<design::Spring> spring;
        static Move none() { return {}; }
        static Move with(design::Spring s) { return {s}; }
        static Move easeOut(qreal seconds) { return {design::Spring{seconds, 1}}; }
    };
    struct Step {
        int waitMs;
        std::function<void()> change;
    };

    void build();
    void retranslate();
    void cancel();
    void runFrom(QList<Step> steps, int index);
    void setBeat(Beat beat, Move motion);
    void setWords(int words, Move motion);
    void sweepTo(qreal selection, int durationMs, const QEasingCurve &curve);
    void showSelection(qreal progress);
    void applyBeat(Move motion);

    std::unique_ptr<StepClock> m_ownClock;
    StepClock *m_clock;
    QPointer<QObject> m_run;   // the running script; its waits die with it

    Beat m_beat = Beat::blank;
    qreal m_selection = 0;
    qreal m_shownSelection = 0;   // where the highlight is drawn, on its way to `m_selection`
    bool m_titleShown = true;     // so that the first look puts the title in its hidden pose at once
    int m_words = 0;

    design::LogoMark *m_mark = nullptr;
    QWidget *m_title = nullptr;
    QWidget *m_misspelt = nullptr;
    QList<TaglineText *> m_sweeps;
    QList<QWidget *> m_wordViews;
    QWidget *m_caret = nullptr;
    QWidget *m_keyRow = nullptr;
    QList<design::Keycap *> m_keys;
    QWidget *m_caption = nullptr;
    QWidget *m_replay = nullptr;
    QWidget *m_description = nullptr;
    QVariantAnimation m_sweep;
};

} // namespace onboarding
