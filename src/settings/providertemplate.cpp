/*
 * Supplies the menu text and the starting field values for each kind of new provider row. Every
 * case but the free entry also uses its label as the row's name, so rewording a label changes the
 * name of rows made later.
 */
#include "providertemplate.h"

#include "model/language.h"

namespace {

// Shared by the OpenRouter row and the free entry, so a change here moves both starting points.
const QString openRouterBase = QStringLiteral("https://openrouter.ai/api/v1");
const QString openRouterModel = QStringLiteral("google/gemini-3.7-flash");

} // namespace

QString ProviderTemplate::label(Value value)
{
    switch (value) {
    case openAI: return QStringLiteral("OpenAI (ChatGPT)");
    case gemini: return QStringLiteral("Google Gemini");
    case anthropic: return QStringLiteral("Anthropic (Claude)");
    case openRouter: return QStringLiteral("OpenRouter");
    case custom:
        return Language::pick(QStringLiteral("Other (enter the address)…"), QStringLiteral("Khác (tự điền địa chỉ)…"));
    }
    // Reached only for a value outside the enum, since the switch covers every enumerator.
    return {};
}

ProviderConfig ProviderTemplate::row(Value value)
{
    ProviderConfig row;
    // The kind holds for every case except Anthropic, which overrides it below; Gemini keeps it
    // because its address is that service's OpenAI-style endpoint.
    row.kind = ProviderKind::openaiCompatible;
    switch (value) {
    case openAI:
        row.name = label(value);
        row.baseURL = QStringLiteral("https://api.openai.com/v1");
        row.model = QStringLiteral("gpt-4.1-mini");
        break;
    case gemini:
        row.name = label(value);
        row.baseURL = QStringLiteral("https://generativelanguage.googleapis.com/v1beta/openai");
        row.model = QStringLiteral("gemini-3.7-flash");
        break;
    case anthropic:
        row.name = label(value);
        row.kind = ProviderKind::anthropic;
        row.baseURL = QStringLiteral("https://api.anthropic.com");
        row.model = QStringLiteral("claude-sonnet-5-5");
        break;
    case openRouter:
        row.name = label(value);
        row.baseURL = openRouterBase;
        row.model = openRouterModel;
        break;
    case custom:
        // No name of its own: the row shows its id until the user names it.
        row.baseURL = openRouterBase;
        row.model = openRouterModel;
        break;
    }
    return row;
}
