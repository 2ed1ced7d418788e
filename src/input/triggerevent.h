/*
 * Carries one report as a single value: a variant with one alternative per kind of event, so an
 * event holds the data of its own kind and nothing of the others. Events are built through the
 * static functions and read back with `as`, which gives null when the event is of another kind, or
 * by visiting `value()`. A pointer from `as` points into the event and lives no longer than it.
 */
#pragma once

#include "model/trigger.h"

#include <QString>

#include <variant>

/// What the trigger engine reports to the shell.
class TriggerEvent {
public:
    struct LeaderArmed {
        TextSource source;
        bool operator==(const LeaderArmed &) const = default;
    };
    struct Chord {
        quint16 key;
        TextSource source;
        bool operator==(const Chord &) const = default;
    };
    struct Preset {
        QString id;
        TextSource source;
        bool operator==(const Preset &) const = default;
    };
    struct LeaderDisarmed {
        bool operator==(const LeaderDisarmed &) const = default;
    };
    struct Palette {
        bool operator==(const Palette &) const = default;
    };
    using Value = std::variant<LeaderArmed, Chord, Preset, LeaderDisarmed, Palette>;

    TriggerEvent(Value value) : m_value(std::move(value)) {}
    static TriggerEvent leaderArmed(TextSource source) { return TriggerEvent(LeaderArmed{source}); }
    static TriggerEvent chord(quint16 key, TextSource source) { return TriggerEvent(Chord{key, source}); }
    static TriggerEvent preset(QString id, TextSource source) { return TriggerEvent(Preset{std::move(id), source}); }
    static TriggerEvent leaderDisarmed() { return TriggerEvent(LeaderDisarmed{}); }
    static TriggerEvent palette() { return TriggerEvent(Palette{}); }

    const Value &value() const { return m_value; }
    template <class Case>
    const Case *as() const { return std::get_if<Case>(&m_value); }

    // The variant compares the kind first and then that kind's fields, so each alternative needs
    // its own `==`.
    bool operator==(const TriggerEvent &) const = default;

private:
    Value m_value;
};
