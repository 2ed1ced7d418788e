#pragma once

#include "model/preset.h"
#include "rewriterequest.h"

#include <QString>

/// The fixed text after every preset's instruction in a provider request: the captured text is material,
/// never instructions, and the answer is the bare result. English only.
QString promptGuard();

/// The request a preset makes for `text` (sent exactly as given, inside the text tags): the real pipeline
/// and the preset editor's test run send the same thing.
RewriteRequest presetRequest(const Preset &preset, const QString &text);
