#pragma once

/// Carries a former installation (named Morvella) over to this one at every launch, before anything is
/// loaded: its configuration folder, its settings and the name of its managed gateway row. Each step does
/// nothing when there is nothing to carry over. Main thread, at start-up.
class LegacyMigration {
public:
    /// Runs the three steps in order: folder, settings, managed row.
    static void run();

private:
    /// $XDG_CONFIG_HOME/Morvella becomes $XDG_CONFIG_HOME/Tavrenix, unless that exists already.
    static void moveConfigDirectory();
    /// Settings of $XDG_CONFIG_HOME/Morvella.conf that the current settings lack are copied over; the former
    /// file is removed once the copy is safely written.
    static void copyDefaults();
    /// The managed row (id "morvella") still named "Morvella" is renamed "Tavrenix".
    static void renameSubscriptionRow();
};
