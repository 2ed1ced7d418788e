#pragma once

#include "model/trigger.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

/// What a binding does when it fires.
class TriggerAction {
public:
    struct RunPreset {
        QString id;
        bool operator==(const RunPreset &) const = default;
    };
    struct EnterLeader {
        bool operator==(const EnterLeader &) const = default;
    };
    struct OpenPalette {
        bool operator==(const OpenPalette &) const = default;
    };
    using Value = std::variant<RunPreset, EnterLeader, OpenPalette>;

    TriggerAction(Value value) : m_value(std::move(value)) {}
    static TriggerAction runPreset(QString id) { return TriggerAction(RunPreset{std::move(id)}); }
    static TriggerAction enterLeader() { return TriggerAction(EnterLeader{}); }
    static TriggerAction openPalette() { return TriggerAction(OpenPalette{}); }

    const Value &value() const { return m_value; }
    template <class Case>
    const Case *as() const { return std::get_if<Case>(&m_value); }

    QJsonObject toJson() const;
    static Result<TriggerAction> fromJson(const QJsonValue &json);

    bool operator==(const TriggerAction &) const = default;

private:
    Value m_value;
};

/// In which frontmost applications a binding applies, by application id compared whole.
class AppScope {
public:
    enum class Kind { only, except, all };

    static AppScope only(QStringList bundles) { return AppScope(Kind::only, std::move(bundles)); }
    static AppScope except(QStringList bundles) { return AppScope(Kind::except, std::move(bundles)); }
    static AppScope all() { return AppScope(Kind::all, {}); }

    Kind kind() const { return m_kind; }
    /// The listed ids of `only` and `except`; empty for `all`.
    const QStringList &bundles() const { return m_bundles; }
    /// Whether the binding applies while `bundleId` is frontmost; an unknown application matches every scope.
    bool matches(const std::optional<QString> &bundleId) const;
    /// The same for an application known by several names (its id, its window's class and instance): it is
    /// listed when any of them is, ignoring case; no names matches every scope.
    bool matchesAny(const QStringList &names) const;

    QJsonObject toJson() const;
    /// A kind other than "only" and "except" reads as `all`.
    static Result<AppScope> fromJson(const QJsonValue &json);

    bool operator==(const AppScope &) const = default;

private:
    AppScope(Kind kind, QStringList bundles) : m_kind(kind), m_bundles(std::move(bundles)) {}
    Kind m_kind;
    QStringList m_bundles;
};

/// A binding's timing, in milliseconds.
struct TriggerTuning {
    qint64 tapThresholdMs = 300;
    qint64 doubleTapWindowMs = 350;
    qint64 leaderTimeoutMs = 3000;
    qint64 hintDelayMs = 400;   // stored with every binding; nothing acts on it
    bool unboundKeyPassthrough = true;

    QJsonObject toJson() const;
    static Result<TriggerTuning> fromJson(const QJsonValue &json);

    bool operator==(const TriggerTuning &) const = default;
};

/// One global shortcut.
struct KeyBinding {
    QString id;
    Trigger trigger;
    TriggerAction action;
    bool enabled = true;
    AppScope appScope = AppScope::all();
    TriggerTuning tuning;
    std::optional<TextSource> source;   // absent means the selection

    /// The source a run started by this binding reads.
    TextSource effectiveSource() const { return source.value_or(TextSource::selection); }

    QJsonObject toJson() const;
    static Result<KeyBinding> fromJson(const QJsonValue &json);

    bool operator==(const KeyBinding &) const = default;
};
