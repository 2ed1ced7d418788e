#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

/// Where a preset's result goes.
class OutputMode {
public:
    enum Value { replace, preview, clipboard, window };
    static constexpr std::array<Value, 4> allCases{replace, preview, clipboard, window};

    /// The stored name, equal to the case name.
    static QString rawValue(Value value);
    /// Nothing for a text that names no case.
    static std::optional<Value> fromRawValue(const QString &raw);
    /// Short name and one-line explanation, in the resolved language.
    static QString label(Value value);
    static QString hint(Value value);
};

/// One thing the user can run on selected text: an instruction for the AI providers, or a script.
struct Preset {
    QString id;
    QString name;
    /// Key pressed after the leader; only its first character counts, empty means no key.
    QString chord;
    /// Empty in script presets.
    QString systemPrompt;
    /// Absent means the provider's own model.
    std::optional<QString> model;
    QString effort = QStringLiteral("low");
    qint64 maxTokens = 4096;
    OutputMode::Value output = OutputMode::replace;
    /// Provider ids to try in order; absent means every enabled provider.
    std::optional<QStringList> providerChain;
    /// Read by synthetic copy and written by synthetic paste instead of the accessibility interface.
    bool forceClipboard = false;
    /// JavaScript source; present means the preset runs in the script runner.
    std::optional<QString> script;

    bool operator==(const Preset &other) const = default;
};
