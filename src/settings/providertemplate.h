#pragma once

#include "providers/providersconfig.h"

#include <QString>

#include <array>

/// The starting points offered for a new provider row: four well-known services and a free entry.
class ProviderTemplate {
public:
    enum Value { openAI, gemini, anthropic, openRouter, custom };
    static constexpr std::array<Value, 5> allCases{openAI, gemini, anthropic, openRouter, custom};

    /// The text shown in menus, in the resolved language at the moment it is read.
    static QString label(Value value);
    /// The name, kind, base URL and model a new row made from `value` starts with; the other fields are
    /// left for the caller.
    static ProviderConfig row(Value value);
};
