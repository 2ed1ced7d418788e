/*
 * Decides whether a binding applies to an application: scope `all` and an unknown application
 * match at once, and otherwise the list decides.
 */
#include "model/keybinding.h"

#include <algorithm>

bool AppScope::matches(const std::optional<QString> &bundleId) const
{
    if (!bundleId || m_kind == Kind::all)
        return true;
    const bool listed = m_bundles.contains(*bundleId);
    // A listed id gives true for `only` and false for `except`.
    return m_kind == Kind::only ? listed : !listed;
}

bool AppScope::matchesAny(const QStringList &names) const
{
    if (names.isEmpty() || m_kind == Kind::all)
        return true;
    const bool listed = std::any_of(names.begin(), names.end(),
                                    [&](const QString &name) { return m_bundles.contains(name, Qt::CaseInsensitive); });
    return m_kind == Kind::only ? listed : !listed;
}
