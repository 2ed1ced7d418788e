/*
 * Builds presets from prompts and scripts compiled into the program. Each public function hands a
 * fixed id, a chord letter, an output mode and a pair of display names to one of two builders:
 * aiPreset turns instruction lines plus a closing rule into a system prompt, scriptPreset stores
 * JavaScript source instead. The functions keep no state of their own, so they can be called in
 * any order. The letters R, G, D, K and H are each used by two presets; ChordKeys gives a key to
 * the first preset in a list that claims it, so a list holding both leaves the second one
 * unreachable by that key.
 */
#include "builtinpresets.h"

#include "language.h"

#include <QStringList>

namespace Seed {
namespace {

// Selects the output rule that ends a prompt. `rewrite` tells the model to keep line breaks,
// indentation and markdown, so it suits edits that leave the layout alone. `answer` drops that
// demand and is needed wherever the result has a shape of its own, such as a list, a summary or a
// reply. Choosing `rewrite` for those would make the prompt contradict itself.
enum class Closing { rewrite, answer };

// Joins the instruction lines with single newlines, then adds a blank line and the closing rule.
// The instructions {A, B} become "A\nB\n\nReturn ONLY…". An empty list would still give a prompt,
// one that starts with the blank line and holds only the rule.
QString prompt(const QStringList &instruction, Closing closing)
{
    const QString text = closing == Closing::rewrite
        ? QStringLiteral("Return ONLY the resulting text. No preamble, no explanation, no surrounding quotation marks, "
                         "no code fence. Keep the original's line breaks, indentation and markdown exactly as they were.")
        : QStringLiteral("Return ONLY the answer itself. No preamble, no explanation of what you did, no surrounding "
                         "quotation marks, no code fence.");
    // The rule goes last and stands in its own paragraph, so it applies to the whole answer and
    // does not read as one more instruction about the text.
    return instruction.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + text;
}

// Fills in a preset that a language model carries out. `script` is left at its default, and
// `systemPrompt` holds the complete prompt, closing rule included, so callers must not add their
// own "return only" wording to the instructions.
Preset aiPreset(const char *id, const char *chord, OutputMode::Value output, const QString &englishName,
                const QString &vietnameseName, const QStringList &instruction, Closing closing)
{
    Preset preset;
    preset.id = QString::fromUtf8(id);
    // The name is picked here, once, and stored as plain text. A preset built earlier keeps its
    // old name after a change of language; only a new call gives the other one. The id stays the
    // same in both languages, so use the id to recognise a preset.
    preset.name = Language::pick(englishName, vietnameseName);
    preset.chord = QString::fromUtf8(chord);
    preset.systemPrompt = prompt(instruction, closing);
    preset.output = output;
    return preset;
}

// Fills in a preset that runs a script. It mirrors aiPreset, but sets `script` and leaves
// `systemPrompt` at its default. The text in `source` must be null-terminated UTF-8; it is copied
// into the preset.
Preset scriptPreset(const char *id, const char *chord, OutputMode::Value output, const QString &englishName,
                    const QString &vietnameseName, const char *source)
{
    Preset preset;
    preset.id = QString::fromUtf8(id);
    preset.name = Language::pick(englishName, vietnameseName);
    preset.chord = QString::fromUtf8(chord);
    preset.output = output;
    // Decoding as UTF-8 matters here: the amount script has Vietnamese letters in its digit words
    // and in the pattern that strips "đồng", and another decoding would garble both the matching
    // and the output.
    preset.script = QString::fromUtf8(source);
    return preset;
}

// Cuts the digits into groups of three from the right and reads each with its unit, skipping zero
// groups. 1.250.000 gives "1", "250" and "000": "một triệu", "hai trăm năm mươi nghìn", nothing.
// Groups after the first are read in full, so 1005 ends in "không trăm linh năm". The last digit
// changes after a ten: 21 ends in "mốt", 15 in "lăm", while 11 keeps "một". Above nine digits, the
// part before the last nine is read recursively and followed by "tỷ". Digits stay a string until
// they are in groups, so long amounts lose no precision.
const char amountInWordsSource[] = R"js(// Số tiền → chữ: a whole amount of đồng in Vietnamese words.
// 1.250.000 → "Một triệu hai trăm năm mươi nghìn đồng"
const DIGITS = ["không", "một", "hai", "ba", "bốn", "năm", "sáu", "bảy", "tám", "chín"];

function readGroup(n, full) {
  const h = Math.floor(n / 100), t = Math.floor(n / 10) % 10, u = n % 10;
  const words = [];
  if (full || h > 0) words.push(DIGITS[h] + " trăm");
  if (t > 1) words.push(DIGITS[t] + " mươi");
  else if (t === 1) words.push("mười");
  else if (u > 0 && words.length > 0) words.push("linh");
  if (u === 1 && t > 1) words.push("mốt");
  else if (u === 5 && t > 0) words.push("lăm");
  else if (u > 0) words.push(DIGITS[u]);
  return words.join(" ");
}

function readDigits(digits, full) {
  if (digits.length > 9) {
    const rest = digits.slice(-9);
    let words = readDigits(digits.slice(0, -9), full) + " tỷ";
    if (/[1-9]/.test(rest)) words += " " + readDigits(rest, true);
    return words;
  }
  const groups = [];
  for (let end = digits.length; end > 0; end -= 3) groups.unshift(digits.slice(Math.max(0, end - 3), end));
  const units = ["", " nghìn", " triệu"];
  const spoken = [];
  groups.forEach((group, i) => {
    const n = parseInt(group, 10);
    if (n === 0) return;
    spoken.push(readGroup(n, i === 0 ? full : true) + units[groups.length - 1 - i]);
  });
  return spoken.join(" ");
}

function process(input, ctx) {
  const text = input.replace(/đồng|vnđ|vnd|đ/gi, "").trim();
  const parts = text.split(/[.,\s]/);
  const joined = parts.join("");
  if (!/^[0-9]+$/.test(joined) || parts.slice(1).some((part) => part.length !== 3))
    throw "Not recognized: requires a whole amount, e.g. 1.250.000.";
  const digits = joined.replace(/^0+(?=[0-9])/, "");
  const words = digits === "0" ? "không" : readDigits(digits, false);
  return words.charAt(0).toUpperCase() + words.slice(1) + " đồng";
}
)js";

// Tries the formats from strictest to loosest, and the order matters: 1700000000 is also valid
// JSON and has a valid base64 length, so times are tested first. Ten digits are seconds and get
// multiplied by 1000; thirteen are already milliseconds. Bare JSON numbers and strings are not
// accepted as JSON, only objects and arrays. The base64 reader collects 6 bits per character and
// emits a byte whenever it has 8: "SGVsbG8=" loses its padding, and its 7 characters carry 42
// bits, giving the 5 bytes of "Hello" with 2 bits dropped. Invalid UTF-8 or control characters
// mean no match.
const char decodeSource[] = R"js(// Giải mã: a Unix time (10 or 13 digits), a JWT, JSON or base64, recognised by itself.
const BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard or URL-safe base64 to readable UTF-8 text; null when it is not that.
function fromBase64(text) {
  const s = text.replace(/-/g, "+").replace(/_/g, "/").replace(/=+$/, "");
  if (s.length < 2 || s.length % 4 === 1) return null;
  let bits = 0, count = 0, escaped = "";
  for (const ch of s) {
    const value = BASE64.indexOf(ch);
    if (value < 0) return null;
    bits = (bits << 6) | value;
    count += 6;
    if (count >= 8) {
      count -= 8;
      escaped += "%" + ((bits >> count) & 0xff).toString(16).padStart(2, "0");
      bits &= (1 << count) - 1;
    }
  }
  let decoded;
  try {
    decoded = decodeURIComponent(escaped);   // refuses bytes that are not valid UTF-8
  } catch (e) {
    return null;
  }
  return /[\u0000-\u0008\u000E-\u001F]/.test(decoded) ? null : decoded;
}

function parseJSON(text) {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch (e) {
    return null;
  }
}

function dateText(ms) {
  return new Date(ms).toString();
}

function process(input, ctx) {
  const text = input.trim();
  if (/^[0-9]{10}$/.test(text)) return dateText(Number(text) * 1000);
  if (/^[0-9]{13}$/.test(text)) return dateText(Number(text));

  const parts = text.split(".");
  if (parts.length === 3) {
    const header = parseJSON(fromBase64(parts[0]));
    const payload = parseJSON(fromBase64(parts[1]));
    if (header && payload) {
      const lines = [JSON.stringify(payload, null, 2)];
      for (const key of ["iat", "nbf", "exp"])
        if (typeof payload[key] === "number") lines.push(key + ": " + dateText(payload[key] * 1000));
      return lines.join("\n");
    }
  }

  const json = parseJSON(text);
  if (json !== null && typeof json === "object") return JSON.stringify(json, null, 2);

  const decoded = fromBase64(text);
  if (decoded !== null) return decoded;

  throw "Not recognized: requires JSON, JWT, base64, or Unix timestamp.";
}
)js";

} // namespace

// Asks for the text back unchanged when there is nothing to correct, so that the result is still
// the user's text and not a remark about it. The line on shorthand is needed because the rule to
// keep the writer's word choice would otherwise protect "u" and "pls".
Preset fix()
{
    return aiPreset("fix", "S", OutputMode::replace, QStringLiteral("Fix English spelling"),
                    QStringLiteral("Sửa chính tả tiếng Anh"),
                    {QStringLiteral("Correct the spelling, grammar, punctuation and spacing of the English in the text. "
                                    "Nothing else."),
                     QStringLiteral("Chat shorthand (\"u\", \"ur\", \"pls\", \"teh\") counts as misspelled: spell it out."),
                     QStringLiteral("Keep the writer's voice, word choice, sentence structure and length exactly as they "
                                    "are. Do not rewrite, do not \"improve\" anything, and do not swap a word that was "
                                    "already correct. Words in any other language (a Vietnamese greeting in an English "
                                    "message, for example) stay exactly as written. If there is nothing to fix, return "
                                    "the text unchanged.")},
                    Closing::rewrite);
}

// Works from any source language, so no language has to be detected first. The `rewrite` closing
// carries the line breaks and markdown of the original over into the translation. English
// technical terms are exempted, or the model would translate those too.
Preset toVietnamese()
{
    return aiPreset("to-vi", "T", OutputMode::preview, QStringLiteral("Translate to Vietnamese"),
                    QStringLiteral("Dịch sang tiếng Việt"),
                    {QStringLiteral("Translate the user's text into natural Vietnamese, whatever language it is written "
                                    "in, the way a Vietnamese speaker writes day to day — not word by word, and not "
                                    "machine-literal."),
                     QStringLiteral("Leave English technical terms in English where that is what people in the field "
                                    "actually say (deploy, merge request, latency…).")},
                    Closing::rewrite);
}

// "Noticeably shorter" could push the model to cut content from a text that has nothing to spare;
// the exception for one short sentence limits the cut to filler there.
Preset concise()
{
    return aiPreset("concise", "N", OutputMode::replace, QStringLiteral("More concise"), QStringLiteral("Ngắn gọn hơn"),
                    {QStringLiteral("Make the text noticeably shorter while keeping every piece of information that "
                                    "matters. Drop filler words, throat-clearing sentences and anything said twice. A "
                                    "text that is already one short sentence only loses its filler. Keep the language "
                                    "of the original and the writer's voice.")},
                    Closing::rewrite);
}

// Holds two instructions, so the finished prompt has the register rule, the language rule on the
// next line, a blank line and then the closing. Without the language rule, an English prompt might
// draw an English result from a Vietnamese text.
Preset formal()
{
    return aiPreset("formal", "F", OutputMode::replace, QStringLiteral("More formal"), QStringLiteral("Trang trọng hơn"),
                    {QStringLiteral("Rewrite the text in a formal, courteous register, fit to send to a manager or a "
                                    "client. Keep all of the content and the intent. Do not pad it and do not reach for "
                                    "stock phrases — formal, but still straight to the point."),
                     QStringLiteral("Keep the language of the original.")},
                    Closing::rewrite);
}

// The input is somebody else's message, not a draft to edit, hence the `answer` closing: the
// layout of the message must not be imposed on the reply. It is also the one preset here with
// `window` output. Unknown facts become bracketed placeholders for the user to fill in, which
// keeps the model from inventing a date or a price. Shares R with feedback().
Preset reply()
{
    return aiPreset("reply", "R", OutputMode::window, QStringLiteral("Draft a reply"), QStringLiteral("Soạn câu trả lời"),
                    {QStringLiteral("The text is a message the user received — an email or a chat. Draft the user's "
                                    "reply to it, in the language of the message, polite and natural, matching its level "
                                    "of formality, and answering every question it asks. Where the reply needs a fact "
                                    "you do not have (a date, a price, a yes or no), leave a short placeholder in square "
                                    "brackets in the reply's language, like [ngày giao hàng].")},
                    Closing::answer);
}

// Needs no model: the script accepts a whole amount with or without a currency mark. Separators
// may be dots, commas or whitespace, but each part after the first must have exactly three
// characters, so "1.250" is read as 1250 while "12.5" throws, as does empty input. Leading zeros
// are dropped, and a lone 0 gives "Không đồng". In the pattern that strips the currency, "đồng"
// must stay ahead of the single "đ", or "ồng" would be left behind and the amount refused.
Preset amountInWords()
{
    return scriptPreset("amount-in-words", "C", OutputMode::replace, QStringLiteral("Amount → words"),
                        QStringLiteral("Số tiền → chữ"), amountInWordsSource);
}

// Answers in Vietnamese whatever the language of the text or of the preset's name. It has to use
// the `answer` closing: that one forbids only an explanation of what the model did, whereas
// `rewrite` forbids explanation altogether and would contradict the task.
Preset explain()
{
    return aiPreset("explain", "X", OutputMode::preview, QStringLiteral("Explain"), QStringLiteral("Giải thích"),
                    {QStringLiteral("Explain the text to the user in Vietnamese, plainly and briefly. If it is an error "
                                    "message or a log line: what went wrong, the likely cause and the first thing to "
                                    "check. If it is code: what it does as a whole, not line by line. If it is a term or "
                                    "a passage from a lecture or a paper: what it means, put as to a bright newcomer, "
                                    "with one everyday example if it helps. Technical terms stay in English where that "
                                    "is what people actually say. Three to five sentences unless the text truly needs "
                                    "more.")},
                    Closing::answer);
}

// Keeps length, language and forms of address, so `rewrite` fits. "Keep every point" balances the
// request for a softer tone, which could otherwise swallow the criticism. Shares R with reply().
Preset feedback()
{
    return aiPreset("feedback", "R", OutputMode::replace, QStringLiteral("Kinder feedback"),
                    QStringLiteral("Góp ý dễ nghe hơn"),
                    {QStringLiteral("The text is feedback the user is about to give — a code review comment, a note on "
                                    "a design, a remark to a colleague. Rewrite it so it lands well: specific about the "
                                    "problem, about the work rather than the person, and saying what would be better. "
                                    "Keep every point and water none of them down; drop only blame, sarcasm and words "
                                    "like \"always\", \"obviously\" or \"wrong\". Keep about the same length, the "
                                    "language of the original and its forms of address.")},
                    Closing::rewrite);
}

// Runs locally through a script. A three-part token is shown as its indented payload, followed by
// a readable line for each of `iat`, `nbf` and `exp` that is a number; these are in seconds and
// are multiplied by 1000. The signature part is not examined, so the output does not tell whether
// the token is valid. Base64 that contains JSON comes back as the decoded text, without
// indentation. Input that fits no format throws a message that lists the accepted ones.
Preset decode()
{
    return scriptPreset("decode", "J", OutputMode::preview, QStringLiteral("Decode JSON · JWT · time"),
                        QStringLiteral("Giải mã JSON · JWT · giờ"), decodeSource);
}

// Describes buttons and errors separately because they need different content: the result of a
// press, or the problem and the next step. Interface strings often carry deliberate line breaks,
// which the `rewrite` closing preserves.
Preset uxCopy()
{
    return aiPreset("ux-copy", "U", OutputMode::replace, QStringLiteral("Tighter UX copy"),
                    QStringLiteral("UX copy gọn, rõ"),
                    {QStringLiteral("The text is interface copy — a button, a label, a tooltip, an error or an "
                                    "empty-state message. Rewrite it the way good product UI reads: short, plain, "
                                    "specific, in the active voice. A button says what happens when it is pressed. An "
                                    "error says what went wrong and what to do next, without blaming the user and "
                                    "without codes or jargon. Keep the language of the original; Vietnamese copy uses "
                                    "the friendly, natural register of Vietnamese apps.")},
                    Closing::rewrite);
}

// Takes either dummy text or a label that describes the wanted content. The label case is why the
// closing is `answer`: "5 tên người Việt" is one line that asks for five names, and a rule to keep
// the original line breaks would work against that. Shares D with soothe().
Preset sampleData()
{
    return aiPreset("sample-data", "D", OutputMode::replace, QStringLiteral("Lorem → sample content"),
                    QStringLiteral("Lorem → nội dung mẫu"),
                    {QStringLiteral("The text is placeholder copy in a design — lorem ipsum, \"Name Surname\", \"Text "
                                    "here\", or a short label of what belongs there, such as \"5 tên người Việt\" or "
                                    "\"địa chỉ\". Replace it with realistic sample content of that kind in the same "
                                    "shape: the same number of lines and items, roughly the same length. Unless the "
                                    "label says otherwise, make it Vietnamese: Vietnamese names, 09x phone numbers, "
                                    "Vietnamese addresses, prices in đồng, dd/mm/yyyy dates. Made-up details only — "
                                    "never a real person's contact information.")},
                    Closing::answer);
}

// Moves the conclusion to the front, so the order and paragraphs of the original cannot survive;
// `answer` leaves the model free to rearrange them. Shares K with decline().
Preset bottomLine()
{
    return aiPreset("bottom-line", "K", OutputMode::replace, QStringLiteral("Bottom line first"),
                    QStringLiteral("Kết luận lên đầu"),
                    {QStringLiteral("Restructure the message so the bottom line comes first: open with the conclusion, "
                                    "the decision or the ask in one sentence, then the reasons and details in the fewest "
                                    "words that keep them. Keep every fact, number and name, and add nothing. Keep the "
                                    "language, the tone and the forms of address of the original.")},
                    Closing::answer);
}

// The result is a new message of one to three sentences, whatever the layout of the reminder, so
// `answer` is used. Shares G with punchier().
Preset nudge()
{
    return aiPreset("nudge", "G", OutputMode::replace, QStringLiteral("Polite nudge"), QStringLiteral("Nhắc việc khéo"),
                    {QStringLiteral("The text is a blunt reminder the user wants to send (\"task X sao rồi\", \"still "
                                    "waiting on this\"). Rewrite it as a short, friendly nudge that names what is "
                                    "pending, asks for a status or a date, and is easy to answer. No guilt-tripping, no "
                                    "passive aggression, no stock phrases like \"just following up\". One to three "
                                    "sentences, in the language of the original, keeping its level of formality and its "
                                    "forms of address (anh, chị, em…) as they were.")},
                    Closing::answer);
}

// Prose has to be broken into new lines with "- " in front, which the layout rule of `rewrite`
// would forbid. The marker is spelled out so that results do not vary between "-", "*" and "•".
Preset toBullets()
{
    return aiPreset("to-bullets", "B", OutputMode::replace, QStringLiteral("Prose → bullets"),
                    QStringLiteral("Đoạn văn → gạch đầu dòng"),
                    {QStringLiteral("Turn the text into a short bulleted list: one idea per bullet, each a few words to "
                                    "one line, in the original order. Keep every fact, number and name, and add nothing. "
                                    "Start each bullet with \"- \" and keep the language of the original.")},
                    Closing::answer);
}

// Asks for stronger wording, so the prompt also rules out new claims, numbers and promises, which
// a model could easily add for effect. Shares G with nudge().
Preset punchier()
{
    return aiPreset("punchier", "G", OutputMode::replace, QStringLiteral("Punchier"), QStringLiteral("Cuốn hút hơn"),
                    {QStringLiteral("Rewrite the text to grab attention on social media: a stronger opening, concrete "
                                    "words, a natural rhythm, and a clear benefit for the reader. Keep the facts, the "
                                    "offer and the brand's voice; invent no claims, numbers or promises. Keep about the "
                                    "same length and the language of the original.")},
                    Closing::rewrite);
}

// One line of input becomes three numbered lines, hence `answer`. The output is `preview` because
// the user still has to choose one of the three. Shares H with academic().
Preset headlines()
{
    return aiPreset("headlines", "H", OutputMode::preview, QStringLiteral("3 other headlines"),
                    QStringLiteral("3 tiêu đề khác"),
                    {QStringLiteral("The text is a headline, a title or the first line of a caption. Write three "
                                    "alternatives in the same language, each from a different angle (the benefit, "
                                    "curiosity, urgency), none longer than the original, and none claiming anything the "
                                    "original does not. One per line, numbered 1. 2. 3. — nothing else.")},
                    Closing::answer);
}

// "Change no words" and the `rewrite` closing work together: wording and line breaks both stay,
// and only the emoji are new.
Preset emoji()
{
    return aiPreset("emoji", "E", OutputMode::replace, QStringLiteral("Add emoji"), QStringLiteral("Thêm emoji"),
                    {QStringLiteral("Add a few fitting emoji to the text, the way a good social media caption uses them: "
                                    "at the start of key lines or right after the phrase they reinforce — about one per "
                                    "sentence or two, never several in a row. Change no words.")},
                    Closing::rewrite);
}

// The text is the user's own draft, not the customer's complaint; feeding in the complaint is the
// job of reply(). The prescribed sequence of acknowledgement, responsibility and next step may
// reorder the draft, so the closing is `answer`. Shares D with sampleData().
Preset soothe()
{
    return aiPreset("soothe", "D", OutputMode::replace, QStringLiteral("Calm a complaint"),
                    QStringLiteral("Xoa dịu khiếu nại"),
                    {QStringLiteral("The text is the user's draft reply to an upset customer. Rewrite it to calm things "
                                    "down: first acknowledge the problem and the customer's frustration, then take "
                                    "responsibility where the draft does, then say clearly what happens next. Keep every "
                                    "fact, commitment and number of the draft, and promise nothing new. Warm and "
                                    "respectful, with no stock apologies, in the language of the draft; for Vietnamese, "
                                    "use the customer-service register (dạ, anh/chị).")},
                    Closing::answer);
}

// Accepts rough notes as well as a blunt message, so there may be no layout worth keeping and
// `answer` is used. A reason is given only if the text has one. Shares K with bottomLine().
Preset decline()
{
    return aiPreset("decline", "K", OutputMode::replace, QStringLiteral("Decline gracefully"),
                    QStringLiteral("Từ chối khéo"),
                    {QStringLiteral("The text is a \"no\" the user has to deliver — rejecting a candidate, turning down "
                                    "a request or an invitation — maybe written bluntly or as rough notes. Rewrite it as "
                                    "a short, kind, clear message: thank them, give the decision plainly near the start "
                                    "with no false hope, give a reason only if the text has one, and close warmly. "
                                    "Invent no reasons and no promises. Keep the language and the forms of address of "
                                    "the original.")},
                    Closing::answer);
}

// Turns notes into a full message, so their layout is dropped through `answer`. Missing essentials
// get a bracketed placeholder, the same convention as in reply(), so that a gap shows before the
// message is sent.
Preset schedule()
{
    return aiPreset("schedule", "L", OutputMode::replace, QStringLiteral("Notes → scheduling message"),
                    QStringLiteral("Ghi chú → tin hẹn lịch"),
                    {QStringLiteral("The text is rough notes about a meeting or an interview — who, when, where, maybe a "
                                    "link or something to bring. Turn it into a short, polite message to that person: "
                                    "what it is for, the date and time as the notes state them, the place or the link, "
                                    "and a request to confirm. Use only details in the notes; where something essential "
                                    "is missing (the time, the place), leave a short placeholder in square brackets in "
                                    "the message's language, like [địa điểm]. Write it in the language of the notes.")},
                    Closing::answer);
}

// Limits the result to six items at most, one line of gist and five bullets. That shape is
// unrelated to the original's, so the closing is `answer`.
Preset summarize()
{
    return aiPreset("summarize", "Y", OutputMode::preview, QStringLiteral("Key points"), QStringLiteral("Tóm ý chính"),
                    {QStringLiteral("Summarize the text in the language it is written in: one line with the gist, then "
                                    "at most five short bullet points with the facts that matter — decisions, numbers, "
                                    "names, deadlines, what is asked of the reader. Add nothing that is not in the "
                                    "text.")},
                    Closing::answer);
}

// Hedging is asked for only where a claim is uncertain, and new sources are ruled out because a
// model could make up citations to sound scholarly. Shares H with headlines().
Preset academic()
{
    return aiPreset("academic", "H", OutputMode::replace, QStringLiteral("Academic tone"),
                    QStringLiteral("Văn phong học thuật"),
                    {QStringLiteral("Rewrite the text in a clear academic register, fit for an essay, a thesis or a "
                                    "report: precise words, complete sentences, no slang or chat abbreviations, and "
                                    "hedged wherever a claim is not certain. Keep every idea and citation, add no claims "
                                    "or sources, and keep about the same length and the language of the original.")},
                    Closing::rewrite);
}

} // namespace Seed
