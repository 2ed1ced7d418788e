#pragma once

#include "preset.h"

/// The 22 built-in presets. Each call builds a new preset, named in the resolved language.
/// Used by PresetStore and Profession only.
namespace Seed {
Preset fix();
Preset toVietnamese();
Preset concise();
Preset formal();
Preset reply();
Preset amountInWords();
Preset explain();
Preset feedback();
Preset decode();
Preset uxCopy();
Preset sampleData();
Preset bottomLine();
Preset nudge();
Preset toBullets();
Preset punchier();
Preset headlines();
Preset emoji();
Preset soothe();
Preset decline();
Preset schedule();
Preset summarize();
Preset academic();
} // namespace Seed
