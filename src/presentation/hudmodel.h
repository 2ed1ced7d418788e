#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace presentation {

/// One message of the HUD. Callers build it with every field given; a default-built model is the
/// empty one (no title, no rows, neutral, no action, no streaming box).
struct HUDModel {
    enum class Tone { neutral, success, failure };

    struct Action {
        QString title;
        std::function<void()> run;
    };

    QString title;
    QString subtitle;                            ///< empty means none
    QList<QPair<QString, QString>> rows;         ///< always shown
    QList<QPair<QString, QString>> diagnostics;  ///< shown after `rows` only with advanced options on
    Tone tone = Tone::neutral;
    std::optional<Action> action;                ///< a click on the card hides the HUD and runs it
    std::optional<QString> streaming;            ///< present: the streaming box shows this text
};

} // namespace presentation
