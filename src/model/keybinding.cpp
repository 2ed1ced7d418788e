#include "model/keybinding.h"

bool AppScope::matches(const std::optional<QString> &bundleId) const
{
    if (!bundleId || m_kind == Kind::all)
        return true;
    const bool listed = m_bundles.contains(*bundleId);
    return m_kind == Kind::only ? listed : !listed;
}
