#pragma once

#include <QString>

#include <optional>

/// The bilingual messages that take parameters. Each builds both variants and returns the one of
/// `Language::resolved()`. Numbers are plain decimal integers. Any thread.
namespace L {

// Provider chain and a request's result
QString missingKey(const QString &provider);
QString refusal(const std::optional<QString> &reason);
QString noFirstToken(int seconds);
QString allProvidersFailed(const QString &details);
QString brokeMidStream(const QString &provider, const QString &error);
QString modelTiming(qint64 totalMs, qint64 firstTokenMs);
QString copiedResult(const QString &text);

// Status menu, update offers and the key prompt
QString historyMenu(int count);
QString providerChainMenu(const QString &chain);
QString forgetLearnedApps(int count);
QString updateReadyItem(const QString &version);
QString checkForUpdates(const QString &version);
QString updateAvailable(const QString &version);
QString updateAvailableBody(const QString &version);
QString upToDate(const QString &version);
QString updating(const QString &version);
QString updateWrongVersion(const QString &found, const QString &expected);
QString updateNotWritable(const QString &path);
/// Something that needs a helper program was asked for after an update replaced this copy on disk.
QString restartAfterUpdate();
QString switchAccountBody(const QString &current, const QString &incoming);
QString apiKeyFor(const QString &provider);
QString keySaved(const QString &provider);
QString keyRemoved(const QString &provider);

// Capture diagnostics
QString charCount(int count);
QString promptCharCount(int count);
QString rangeUnreadable(int count, const QString &detail);
QString charCountManualAX(int count, int attempt);
QString retryNote(const QString &result, bool enabled);
QString stillHolding(const QString &key);
QString axRefusedThenPaste(const QString &code);

// Shortcuts
QString modifierWithSide(const QString &symbol, bool isRight);
QString holdTrigger(const QString &text);
QString doubleTapTrigger(const QString &text);
QString summaryRunPreset(const QString &name);

// Model picker, preset editor and provider editor
QString noModelMatches(const QString &filter);
QString modelCount(int count);
QString presetCount(int count);
QString chainHint(const QString &chain, const QString &ids);
QString chordTaken(const QString &key);
QString providerIDHint(const QString &id);

// Script runner
QString scriptTimedOut(int seconds);
/// The script helper ended in the middle of a run: most often the script went past its memory limit.
QString scriptEngineStopped(int megabytes);
QString scriptNoEntryPoint(const QString &name);
QString scriptReturnedNothing(const QString &name);

// Plan
QString creditsLeft(int left, int total);
/// A desktop that shows no tray icons: what still reaches the application.
QString noTrayTitle();
QString noTrayBody();
QString renewsOn(const QString &date);
QString endsOn(const QString &date);
QString creditCost(int count);

} // namespace L
