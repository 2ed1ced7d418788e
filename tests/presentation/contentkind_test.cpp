/*
 * Runs detectContentKind over a table of texts, one test per row, and compares the kind it finds
 * with the expected one. The rows fix the limits of each kind and which kind wins when a text
 * could pass as two; plain is the result when nothing fits.
 */
#include "presentation/contentkind.h"

#include <gtest/gtest.h>

using namespace presentation;

namespace {

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct Case {
    const char *name;
    QString text;
    ContentKind expected;
};

// GoogleTest finds this by argument type and prints the short name in place of the text, which is
// 600,000 characters long in the last row.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ContentKindTest : public ::testing::TestWithParam<Case> {};

TEST_P(ContentKindTest, Detects)
{
    // Comparing the names makes a failure show readable kinds.
    EXPECT_EQ(contentKindName(detectContentKind(GetParam().text)), contentKindName(GetParam().expected));
}

// Shared by two rows; the unclosed one edits a copy, since remove() changes the string in place.
const QString note = QStringLiteral("<?xml version=\"1.0\"?>\n<note><to>Ann</to><body>Hi</body></note>");

// YAML needs key or list lines to make up at least 0.8 of those that count, so 4 of 5 pass and 3
// of 5 do not. A single key is too few even at 1 of 1. Blank lines and comments do not count: the
// row with three comments has 2 of 3 and stays plain, while counting comments as matches would
// give 5 of 6. The last row is all keys, but 5 * 120000 = 600,000 characters exceed 512 * 1024 =
// 524,288.
INSTANTIATE_TEST_SUITE_P(Table, ContentKindTest, ::testing::Values(
    Case{"json_with_blank_margins", QStringLiteral("\n\n   {\"a\": [1, 2], \"b\": {\"c\": null}}  \n\n"), ContentKind::json},
    Case{"json_array", QStringLiteral("[1, 2, 3]"), ContentKind::json},
    Case{"bare_number_not_json", QStringLiteral("42"), ContentKind::plain},
    Case{"broken_json_array", QStringLiteral("[1, 2,\n3"), ContentKind::plain},
    Case{"toml_table_after_failed_json", QStringLiteral("[server]\nhost = \"x\"\nport = 8080"), ContentKind::toml},
    Case{"yaml_two_keys", QStringLiteral("name: Ann\nage: 3"), ContentKind::yaml},
    Case{"yaml_one_key", QStringLiteral("name: Ann"), ContentKind::plain},
    Case{"yaml_ratio_exactly_0_8", QStringLiteral("a: 1\nb: 2\nc: 3\nd: 4\nsome prose here"), ContentKind::yaml},
    Case{"yaml_ratio_0_6", QStringLiteral("a: 1\nb: 2\nc: 3\nprose one\nprose two"), ContentKind::plain},
    Case{"comments_and_blanks_ignored",
         QStringLiteral("# heading\n\na: 1\n  # indented comment\n\nb: 2\nprose\n\n\n# end"), ContentKind::plain},
    Case{"comments_keep_yaml", QStringLiteral("# c1\n# c2\n# c3\na: 1\nb: 2\n\n\n"), ContentKind::yaml},
    Case{"yaml_list_items", QStringLiteral("---\n- name: a\n  value: 1\n- b\n..."), ContentKind::yaml},
    Case{"crlf_and_unicode_separators", QStringLiteral("a: 1\r\nb: 2\u2028c: 3"), ContentKind::yaml},
    Case{"open_p_tag", QStringLiteral("<P class=x>Hello there"), ContentKind::html},
    Case{"h2_tag", QStringLiteral("<h2>Title</h2>"), ContentKind::html},
    Case{"upper_doctype", QStringLiteral("<!DOCTYPE HTML><title>x</title>"), ContentKind::html},
    Case{"xml_note", note, ContentKind::xml},
    Case{"xml_note_unclosed", QString(note).remove(QStringLiteral("</note>")), ContentKind::plain},
    Case{"xhtml_with_declaration_is_xml",
         QStringLiteral("<?xml version=\"1.0\"?><html><body><p>x</p></body></html>"), ContentKind::xml},
    Case{"svg_is_not_html", QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), ContentKind::xml},
    Case{"closing_tag_first", QStringLiteral("</p>"), ContentKind::plain},
    Case{"angle_text_never_toml", QStringLiteral("<a=1\nb = 2\nc = 3"), ContentKind::html},
    // Every line passes both line tests here.
    Case{"toml_wins_over_yaml", QStringLiteral("a: 1,\nb: 2,\n--- = 1\n---x = 2"), ContentKind::toml},
    Case{"empty", QString(), ContentKind::plain},
    Case{"white_space_only", QStringLiteral(" \n\t \n"), ContentKind::plain},
    Case{"markdown_prose", QStringLiteral("# Title\n\nSome *text* here.\n\n- item"), ContentKind::plain},
    Case{"over_512_kib", QStringLiteral("a: 1\n").repeated(120000), ContentKind::plain}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
