#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

/// The interface language: the stored choice ("vi", "en" or "system") and its resolution.
class Language {
public:
    enum Value { vietnamese, english, system };

    static QString rawValue(Value value);
    /// The stored choice; a missing or unknown value means `system`.
    static Value current();
    /// `current()` resolved against the system's preferred languages; never `system`.
    static Value compute();
    static Value compute(Value stored, const QStringList &preferredLanguages);
    /// Computed once on first read from any thread; written on the main thread when the user picks a language.
    static Value resolved();
    static void setResolved(Value value);

    static bool isEnglish() { return resolved() == english; }
    /// The resolved language's way of writing numbers (3,000.5 or 3.000,5), for the texts we word ourselves.
    static QLocale locale();
    /// A fixed text in the resolved language.
    static QString pick(const QString &english, const QString &vietnamese)
    {
        return isEnglish() ? english : vietnamese;
    }
    /// The same for texts written in the source, in UTF-8.
    static QString pick(const char *english, const char *vietnamese)
    {
        return QString::fromUtf8(isEnglish() ? english : vietnamese);
    }
};
