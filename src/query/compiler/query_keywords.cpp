// The keyword dictionaries of the query lexer: constant arrays sorted by core::compare_nocase,
// so that a name is found by binary search (a test checks the order).
#include <iterator>

#include "query/compiler/query_lexer.h"

namespace korvane::query {

namespace {

// clang-format off
const QueryKeywordEntry main_english[] = {
    {1038, u"ALL"},
    {1006, u"AND"},
    {1049, u"AS"},
    {1011, u"ASC"},
    {1064, u"AUTOORDER"},
    {1019, u"AVG"},
    {1076, u"BEGINOFPERIOD"},
    {1026, u"BETWEEN"},
    {1009, u"BY"},
    {1051, u"CASE"},
    {1057, u"CAST"},
    {1016, u"COUNT"},
    {1058, u"DATETIME"},
    {1010, u"DESC"},
    {1020, u"DISTINCT"},
    {1054, u"ELSE"},
    {1079, u"EMPTYTABLE."},
    {1055, u"END"},
    {1077, u"ENDOFPERIOD"},
    {1050, u"ESCAPE"},
    {1060, u"FALSE"},
    {1080, u"FOR"},
    {1004, u"FROM"},
    {1032, u"FULL"},
    {1014, u"GROUP"},
    {1023, u"HAVING"},
    {1013, u"HIERARCHY"},
    {1021, u"IN"},
    {1030, u"INNER"},
    {1039, u"IS"},
    {1033, u"JOIN"},
    {1028, u"LEFT"},
    {1035, u"LIKE"},
    {1018, u"MAX"},
    {1017, u"MIN"},
    {1024, u"NOT"},
    {1040, u"NULL"},
    {1082, u"OF"},
    {1034, u"ON"},
    {1083, u"ONLY"},
    {1007, u"OR"},
    {1008, u"ORDER"},
    {1031, u"OUTER"},
    {1063, u"OVERALL"},
    {1078, u"PERIODS"},
    {1056, u"REFS"},
    {1029, u"RIGHT"},
    {1003, u"SELECT"},
    {1015, u"SUM"},
    {1053, u"THEN"},
    {1044, u"TOP"},
    {1062, u"TOTALS"},
    {1059, u"TRUE"},
    {1065, u"UNDEFINED"},
    {1037, u"UNION"},
    {1081, u"UPDATE"},
    {1052, u"WHEN"},
    {1005, u"WHERE"},
};
// The two languages do not pair up one to one. ПО has the single id 1061 where English has BY
// (1009) and ON (1034), HIERARCHY (1013) faces ИЕРАРХИЯ (1012) and ИЕРАРХИИ (1022), and OF (1082)
// has no Russian row. Code that tests ids must therefore accept each language's own set. The Latin
// NULL stands here too, sorted ahead of the Cyrillic words, though scanName finds it in the
// English array first.
const QueryKeywordEntry main_russian[] = {
    {1040, u"NULL"},
    {1064, u"АВТОУПОРЯДОЧИВАНИЕ"},
    {1021, u"В"},
    {1031, u"ВНЕШНЕЕ"},
    {1030, u"ВНУТРЕННЕЕ"},
    {1011, u"ВОЗР"},
    {1038, u"ВСЕ"},
    {1051, u"ВЫБОР"},
    {1003, u"ВЫБРАТЬ"},
    {1057, u"ВЫРАЗИТЬ"},
    {1005, u"ГДЕ"},
    {1058, u"ДАТАВРЕМЯ"},
    {1080, u"ДЛЯ"},
    {1039, u"ЕСТЬ"},
    {1006, u"И"},
    {1022, u"ИЕРАРХИИ"},
    {1012, u"ИЕРАРХИЯ"},
    {1004, u"ИЗ"},
    {1081, u"ИЗМЕНЕНИЯ"},
    {1007, u"ИЛИ"},
    {1023, u"ИМЕЮЩИЕ"},
    {1054, u"ИНАЧЕ"},
    {1059, u"ИСТИНА"},
    {1062, u"ИТОГИ"},
    {1049, u"КАК"},
    {1052, u"КОГДА"},
    {1016, u"КОЛИЧЕСТВО"},
    {1055, u"КОНЕЦ"},
    {1077, u"КОНЕЦПЕРИОДА"},
    {1028, u"ЛЕВОЕ"},
    {1060, u"ЛОЖЬ"},
    {1018, u"МАКСИМУМ"},
    {1026, u"МЕЖДУ"},
    {1017, u"МИНИМУМ"},
    {1076, u"НАЧАЛОПЕРИОДА"},
    {1024, u"НЕ"},
    {1065, u"НЕОПРЕДЕЛЕНО"},
    {1063, u"ОБЩИЕ"},
    {1037, u"ОБЪЕДИНИТЬ"},
    {1044, u"ПЕРВЫЕ"},
    {1078, u"ПЕРИОДАМИ"},
    {1061, u"ПО"},
    {1035, u"ПОДОБНО"},
    {1032, u"ПОЛНОЕ"},
    {1029, u"ПРАВОЕ"},
    {1079, u"ПУСТАЯТАБЛИЦА."},
    {1020, u"РАЗЛИЧНЫЕ"},
    {1014, u"СГРУППИРОВАТЬ"},
    {1033, u"СОЕДИНЕНИЕ"},
    {1050, u"СПЕЦСИМВОЛ"},
    {1019, u"СРЕДНЕЕ"},
    {1056, u"ССЫЛКА"},
    {1015, u"СУММА"},
    {1053, u"ТОГДА"},
    {1083, u"ТОЛЬКО"},
    {1010, u"УБЫВ"},
    {1008, u"УПОРЯДОЧИТЬ"},
};
// These words are absent from the main arrays, so under keywordDictionary a DATE in the text comes
// back as a Name token and can still name a field.
const QueryKeywordEntry type_name_english[] = {
    {1046, u"BOOLEAN"},
    {1048, u"DATE"},
    {1045, u"NUMBER"},
    {1047, u"STRING"},
};
// Rows follow the spelling of each language, so positions do not match between arrays: 1045 is
// third in English but last here. Only the id links a pair.
const QueryKeywordEntry type_name_russian[] = {
    {1046, u"БУЛЕВО"},
    {1048, u"ДАТА"},
    {1047, u"СТРОКА"},
    {1045, u"ЧИСЛО"},
};
// The ids are out of sequence because the words set the order; sorting by id would break the
// binary search in find_word.
const QueryKeywordEntry period_english[] = {
    {1069, u"DAY"},
    {1075, u"HALFYEAR"},
    {1073, u"HOUR"},
    {1071, u"MINUTE"},
    {1070, u"MONTH"},
    {1067, u"QUARTER"},
    {1068, u"SECOND"},
    {1074, u"TENDAYS"},
    {1072, u"WEEK"},
    {1066, u"YEAR"},
};
const QueryKeywordEntry period_russian[] = {
    {1066, u"ГОД"},
    {1074, u"ДЕКАДА"},
    {1069, u"ДЕНЬ"},
    {1067, u"КВАРТАЛ"},
    {1070, u"МЕСЯЦ"},
    {1071, u"МИНУТА"},
    {1072, u"НЕДЕЛЯ"},
    {1075, u"ПОЛУГОДИЕ"},
    {1068, u"СЕКУНДА"},
    {1073, u"ЧАС"},
};
// A second copy rather than a filter, because a dictionary is a pair of contiguous ranges. SECOND
// looked up here is not found, so scanName returns it as a Name with id 0, not as keyword 1068.
const QueryKeywordEntry period_no_second_english[] = {
    {1069, u"DAY"},
    {1075, u"HALFYEAR"},
    {1073, u"HOUR"},
    {1071, u"MINUTE"},
    {1070, u"MONTH"},
    {1067, u"QUARTER"},
    {1074, u"TENDAYS"},
    {1072, u"WEEK"},
    {1066, u"YEAR"},
};
// A period word added to the full arrays must be added here and in the English copy as well,
// unless it is to be refused like СЕКУНДА.
const QueryKeywordEntry period_no_second_russian[] = {
    {1066, u"ГОД"},
    {1074, u"ДЕКАДА"},
    {1069, u"ДЕНЬ"},
    {1067, u"КВАРТАЛ"},
    {1070, u"МЕСЯЦ"},
    {1071, u"МИНУТА"},
    {1072, u"НЕДЕЛЯ"},
    {1075, u"ПОЛУГОДИЕ"},
    {1073, u"ЧАС"},
};  // clang-format on

// Taking the arrays by reference lets N and M be deduced, so a new row needs no count changed
// elsewhere.
template <size_t N, size_t M>
constexpr QueryKeywordDictionary make_dictionary(const QueryKeywordEntry (&english)[N],
                                                 const QueryKeywordEntry (&russian)[M]) {
    // Both starts come before both ends, as the struct declares them. All four are the same
    // pointer type, so a swapped pair would still compile and send the search over a wrong range.
    return {english, russian, english + N, russian + M};
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to its source file.
const QueryKeywordDictionary keywordDictionary = make_dictionary(main_english, main_russian);
const QueryKeywordDictionary typeNameDictionary = make_dictionary(type_name_english, type_name_russian);
const QueryKeywordDictionary periodDictionary = make_dictionary(period_english, period_russian);
const QueryKeywordDictionary periodDictionaryNoSecond =
    make_dictionary(period_no_second_english, period_no_second_russian);

}  // namespace korvane::query
