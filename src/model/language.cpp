/*
 * Settles the interface language from the stored choice or, failing that, the system's list, and
 * keeps the result in an atomic that readers on different threads share.
 */
#include "language.h"

#include "platform/userdefaults.h"

#include <QLocale>

#include <atomic>
#include <mutex>

namespace {
// English is only the starting value; resolved() replaces it before its first read.
std::atomic<Language::Value> resolvedValue{Language::english};
std::once_flag resolvedOnce;
} // namespace

QString Language::rawValue(Value value)
{
    switch (value) {
    case vietnamese: return QStringLiteral("vi");
    case english: return QStringLiteral("en");
    case system: break;
    }
    return QStringLiteral("system");
}

Language::Value Language::current()
{
    const QString stored = platform::UserDefaults::string(platform::DefaultsKey::language);
    if (stored == QLatin1String("vi"))
        return vietnamese;
    if (stored == QLatin1String("en"))
        return english;
    return system;
}

Language::Value Language::compute()
{
    return compute(current(), QLocale::system().uiLanguages());
}

Language::Value Language::compute(Value stored, const QStringList &preferredLanguages)
{
    if (stored != system)
        return stored;
    // Only the first language counts: "vi-VN" gives Vietnamese, but "en-US" followed by "vi-VN"
    // gives English.
    if (!preferredLanguages.isEmpty() && preferredLanguages.first().startsWith(QLatin1String("vi")))
        return vietnamese;
    return english;
}

Language::Value Language::resolved()
{
    std::call_once(resolvedOnce, [] { resolvedValue.store(compute()); });
    return resolvedValue.load();
}

void Language::setResolved(Value value)
{
    // Uses up the flag with an empty action; otherwise a first resolved() after this call would
    // compute again and overwrite the picked value.
    std::call_once(resolvedOnce, [] {});
    resolvedValue.store(value == system ? compute() : value);
}

QLocale Language::locale()
{
    return isEnglish() ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QLocale::Vietnamese, QLocale::Vietnam);
}
