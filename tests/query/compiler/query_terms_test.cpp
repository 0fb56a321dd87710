// The word table query text is printed with, compared whole: each index with its English and its
// Russian word.
#include "query/compiler/query_terms.h"

#include <gtest/gtest.h>

namespace korvane::query {
namespace {

// Guards the word table that query text is printed with, by holding a full second copy and
// comparing the two index by index in both languages. The size is checked first, then each word is
// read through query_term. A word added to the table, removed or moved has to be changed here at
// the same position.
TEST(QueryTermsTest, EveryWordInBothLanguages) {
    // The position in this list is the numeric value of the QueryTerm, so the order is part of
    // what is tested. Words do repeat: ALL stands at two positions, and BY and ON share one
    // Russian word, so a word alone does not tell its index.
    const core::TermPair expected[] = {
        {u"SELECT", u"ВЫБРАТЬ"},
        {u"FROM", u"ИЗ"},
        {u"WHERE", u"ГДЕ"},
        {u"AND", u"И"},
        {u"OR", u"ИЛИ"},
        {u"ORDER", u"УПОРЯДОЧИТЬ"},
        {u"ORDER BY", u"УПОРЯДОЧИТЬ ПО"},
        {u"BY", u"ПО"},
        {u"ON", u"ПО"},
        {u"DESC", u"УБЫВ"},
        {u"ASC", u"ВОЗР"},
        {u"HIERARCHY", u"ИЕРАРХИЯ"},
        {u"ONLY HIERARCHY", u"ТОЛЬКО ИЕРАРХИЯ"},
        {u"GROUP", u"СГРУППИРОВАТЬ"},
        {u"GROUP BY", u"СГРУППИРОВАТЬ ПО"},
        {u"SUM", u"СУММА"},
        {u"AVG", u"СРЕДНЕЕ"},
        {u"COUNT", u"КОЛИЧЕСТВО"},
        {u"MIN", u"МИНИМУМ"},
        {u"MAX", u"МАКСИМУМ"},
        {u"DISTINCT", u"РАЗЛИЧНЫЕ"},
        {u"IN", u"В"},
        {u"IN HIERARCHY", u"В ИЕРАРХИИ"},
        {u"TOP", u"ПЕРВЫЕ"},
        {u"NOT", u"НЕ"},
        {u"HAVING", u"ИМЕЮЩИЕ"},
        {u"BETWEEN", u"МЕЖДУ"},
        {u"LEFT", u"ЛЕВОЕ"},
        {u"RIGHT", u"ПРАВОЕ"},
        {u"FULL", u"ПОЛНОЕ"},
        {u"INNER", u"ВНУТРЕННЕЕ"},
        {u"OUTER", u"ВНЕШНЕЕ"},
        {u"JOIN", u"СОЕДИНЕНИЕ"},
        {u"LIKE", u"ПОДОБНО"},
        {u"ESCAPE", u"СПЕЦСИМВОЛ"},
        {u"UNION", u"ОБЪЕДИНИТЬ"},
        {u"ALL", u"ВСЕ"},
        {u"NULL", u"NULL"},
        {u"IS", u"ЕСТЬ"},
        {u"NUMBER", u"ЧИСЛО"},
        {u"BOOLEAN", u"БУЛЕВО"},
        {u"STRING", u"СТРОКА"},
        {u"DATE", u"ДАТА"},
        {u"AS", u"КАК"},
        {u"CASE", u"ВЫБОР"},
        {u"WHEN", u"КОГДА"},
        {u"THEN", u"ТОГДА"},
        {u"ELSE", u"ИНАЧЕ"},
        {u"END", u"КОНЕЦ"},
        {u"REFS", u"ССЫЛКА"},
        {u"CAST", u"ВЫРАЗИТЬ"},
        {u"DATETIME", u"ДАТАВРЕМЯ"},
        {u"TRUE", u"ИСТИНА"},
        {u"FALSE", u"ЛОЖЬ"},
        {u"TOTALS", u"ИТОГИ"},
        {u"OVERALL", u"ОБЩИЕ"},
        {u"AUTOORDER", u"АВТОУПОРЯДОЧИВАНИЕ"},
        {u"ENCOUNTERED", u"ВОШЕДШИМИ"},
        {u"UNDEFINED", u"НЕОПРЕДЕЛЕНО"},
        {u"BEGINOFPERIOD", u"НАЧАЛОПЕРИОДА"},
        {u"ENDOFPERIOD", u"КОНЕЦПЕРИОДА"},
        {u"PERIODS", u"ПЕРИОДАМИ"},
        {u"EMPTYTABLE.", u"ПУСТАЯТАБЛИЦА."},
        {u"DAY", u"ДЕНЬ"},
        {u"HOUR", u"ЧАС"},
        {u"MINUTE", u"МИНУТА"},
        {u"MONTH", u"МЕСЯЦ"},
        {u"QUARTER", u"КВАРТАЛ"},
        {u"SECOND", u"СЕКУНДА"},
        {u"WEEK", u"НЕДЕЛЯ"},
        {u"YEAR", u"ГОД"},
        {u"TENDAYS", u"ДЕКАДА"},
        {u"HALFYEAR", u"ПОЛУГОДИЕ"},
        {u"FOR", u"ДЛЯ"},
        {u"UPDATE", u"ИЗМЕНЕНИЯ"},
        {u"OF", u""},
        {u"ALL", u"ВСЕ"},
    };
    // An ASSERT and not an EXPECT, because the loop below runs to query_term_count and would read
    // past the end of a shorter list.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), static_cast<size_t>(query_term_count));
    for (int i = 0; i < query_term_count; ++i) {
        // Adds the index to a failure's message, without which a repeated word could not be
        // placed.
        SCOPED_TRACE(i);
        // Language 0 is English and 1 is Russian. Both sides are made into strings, so characters
        // are compared.
        EXPECT_EQ(core::wstring(query_term(static_cast<QueryTerm>(i), 0)), core::wstring(expected[i].english));
        EXPECT_EQ(core::wstring(query_term(static_cast<QueryTerm>(i), 1)), core::wstring(expected[i].russian));
    }
}

}  // namespace
}  // namespace korvane::query
