#pragma once

#include <QList>
#include <QString>

/// One entry of the script reference: a call, value or name, and what it means (may be empty).
struct ScriptAPIRow {
    QString code;
    QString note;
};

struct ScriptAPISection {
    QString title;
    QList<ScriptAPIRow> rows;
};

namespace L {
/// What a script preset may use, in six sections, built anew in the resolved language. Shown by the
/// preset editor and given to an AI model asked to write a script.
QList<ScriptAPISection> scriptAPISections();
} // namespace L
