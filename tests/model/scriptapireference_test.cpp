#include "model/scriptapireference.h"

#include "modeltest.h"

using ScriptAPIReferenceTest = ModelTest;

TEST_F(ScriptAPIReferenceTest, SixSectionsInTheResolvedLanguage)
{
    for (const Language::Value language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        const QList<ScriptAPISection> sections = L::scriptAPISections();
        QList<qsizetype> rowCounts;
        for (const ScriptAPISection &section : sections)
            rowCounts.append(section.rows.size());
        EXPECT_EQ(rowCounts, QList<qsizetype>({4, 5, 3, 6, 3, 4}));
        EXPECT_EQ(sections.at(1).title, "ctx");
        EXPECT_EQ(sections.at(2).rows.at(0).code, "await fetch(url, opts)");
        EXPECT_EQ(sections.at(3).rows.at(1).note, "") << "fs.write has no note";
        EXPECT_EQ(sections.at(1).rows.at(2).note, "\"selection\" | \"ocr\"");
    }
    Language::setResolved(Language::english);
    const QList<ScriptAPISection> english = L::scriptAPISections();
    EXPECT_EQ(english.at(0).title, "The contract");
    EXPECT_EQ(english.at(0).rows.at(3).code, "no return · throw");
    EXPECT_EQ(english.at(0).rows.at(2).code, "return \"…\"");
    EXPECT_EQ(english.at(4).title, "Timers · log");

    Language::setResolved(Language::vietnamese);
    const QList<ScriptAPISection> vietnamese = L::scriptAPISections();
    EXPECT_EQ(vietnamese.at(0).title, "Hợp đồng");
    EXPECT_EQ(vietnamese.at(0).rows.at(3).code, "không return · throw");
    EXPECT_EQ(vietnamese.at(5).rows.at(2).note, "quá giờ thì script bị bỏ, text gốc còn nguyên");
}
