// The texts of the messages that the metadata model loads, whole, in both languages: each says what
// the model uses it for (a class, a property, a section, an enumeration value, a right, a check, a
// stored tree, a value table of a tabular part). A changed or missing row fails.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/host/message_table.h"
#include "support/message_texts.h"

namespace {

// Pins message texts by number: a row gives the message's number, its English text and its Russian
// text, in that order, and the single test below hands the whole table to a shared helper. Rows
// are grouped by what the model uses the message for, so the numbers are not in ascending order
// and finding one means searching the table. The same wording may stand under several numbers,
// such as "Form" under 49 for a property and under 4967 for a class. These are separate messages,
// so such rows are not duplicates and one cannot stand in for the other.
const test_support::MessageTexts kMetadataMessages[] = {
    // The presentations of the metadata classes, singular and plural.
    {1, u"Configuration", u"Конфигурация"},
    {2, u"Tabular part", u"Табличная часть"},
    {3, u"Attribute", u"Реквизит"},
    {4, u"Language", u"Язык"},
    {5, u"Subsystem", u"Подсистема"},
    {39, u"Style item", u"Элемент стиля"},
    {40, u"Style", u"Стиль"},
    {50, u"Template", u"Макет"},
    {52, u"Common picture", u"Общая картинка"},
    {56, u"Templates", u"Макеты"},
    {57, u"Common pictures", u"Общие картинки"},
    {58, u"Style items", u"Элементы стиля"},
    {59, u"Styles", u"Стили"},
    {60, u"Tabular parts", u"Табличные части"},
    {61, u"Attributes", u"Реквизиты"},
    {62, u"Languages", u"Языки"},
    {63, u"Subsystems", u"Подсистемы"},
    {172, u"Interface", u"Интерфейс"},
    {173, u"Interfaces", u"Интерфейсы"},
    {514, u"Role", u"Роль"},
    {515, u"Roles", u"Роли"},
    {529, u"Common template", u"Общий макет"},
    {530, u"Common templates", u"Общие макеты"},
    {4965, u"Filter criterion", u"Критерий отбора"},
    {4966, u"Filter criteria", u"Критерии отбора"},
    {4967, u"Form", u"Форма"},
    {4968, u"Forms", u"Формы"},
    {5027, u"Common module", u"Общий модуль"},
    {5028, u"Common modules", u"Общие модули"},
    // The presentations of the properties (a line feed parts a presentation from its description).
    {6, u"Name", u"Имя"},
    {8, u"Synonym", u"Синоним"},
    {9, u"Language code", u"Код языка"},
    {10, u"Subsystems", u"Подсистемы"},
    {17, u"Type", u"Тип"},
    {22, u"Comment", u"Комментарий"},
    {29, u"Password", u"Пароль"},
    {31, u"Built-in language variant", u"Вариант встроенного языка"},
    {34, u"Detailed information", u"Подробная информация"},
    {35, u"Brief information", u"Краткая информация"},
    {36, u"Logo", u"Логотип"},
    {37, u"Splash", u"Заставка"},
    {45, u"Kind", u"Вид"},
    {47, u"Default style", u"Основной стиль"},
    {48, u"Default language", u"Основной язык"},
    {49, u"Form", u"Форма"},
    {51, u"Template", u"Макет"},
    {53, u"Picture", u"Картинка"},
    {171, u"Interface", u"Интерфейс"},
    {176, u"Default interface", u"Основной интерфейс"},
    {177, u"Default role", u"Основная роль"},
    {185, u"Parent configurations", u"Родительские конфигурации"},
    {513, u"Application module", u"Модуль приложения"},
    {516, u"Vendor", u"Поставщик"},
    {519, u"Version", u"Версия"},
    {528, u"Rights", u"Права"},
    {4957, u"Switchable", u"Переключаемый"},
    {4958, u"Based on", u"Вводится на основании"},
    {4963, u"Default form", u"Основная форма"},
    {4964, u"Content", u"Состав"},
    {4993, u"Help", u"Справка"},
    {5008, u"Indexing", u"Индексирование"},
    {5034, u"Include help in contents", u"Включать справку в содержание"},
    {5059, u"Template type", u"Тип макета"},
    {5066, u"External connection module", u"Модуль внешнего соединения"},
    // The sections the properties are listed under.
    {20, u"Main", u"Основные"},
    {54, u"Other", u"Прочие"},
    {55, u"Presentation", u"Представление"},
    {491, u"Data", u"Данные"},
    {492, u"Forms", u"Формы"},
    {4962, u"Use", u"Использование"},
    {4959, u"Object", u"Объект"},
    // The enumerations and their values.
    {41, u"Style item kind", u"Вид элемента стиля"},
    {42, u"Color", u"Цвет"},
    {43, u"Font", u"Шрифт"},
    {44, u"Border", u"Рамка"},
    {106, u"HTML document", u"HTML-документ"},
    {5004, u"Indexing", u"Индексирование"},
    {5005, u"Don't index", u"Не индексировать"},
    {5006, u"Index", u"Индексировать"},
    {5007, u"Index with additional order", u"Индексировать с доп. упорядочиванием"},
    {5055, u"Template type", u"Тип макета"},
    {5056, u"Ledra document", u"Табличный документ"},
    {5057, u"Binary data", u"Двоичные данные"},
    {5058, u"Active document", u"Активный документ"},
    // The rights that the configuration, interfaces and filter criteria declare.
    {525, u"Use\nUsing the object", u"Использование\nИспользование объекта"},
    {532, u"Administration\nAdministering the infobase", u"Администрирование\nАдминистрирование информационной базы"},
    {5046, u"View\nViewing objects", u"Просмотр\nПросмотр объектов"},
    {5052, u"Exclusive mode\nOpening the infobase in exclusive mode",
     u"Монопольный режим\nОткрытие информационной базы в монопольном режиме"},
    {5053, u"Active users\nViewing the list of active users",
     u"Активные пользователи\nПросмотр списка активных пользователей"},
    {5081, u"Event log\nViewing the event log", u"Журнал регистрации\nПросмотр журнала регистрации"},
    {5084, u"External connection\nConnecting to the infobase from outside",
     u"Внешнее соединение\nПодключение к информационной базе извне"},
    {5121, u"Automation\nConnecting to the application by automation",
     u"Automation\nПодключение к приложению через Automation"},
    // The name and code checks, the default language code and the configuration check.
    {38, u"The name is empty", u"Имя не задано"},
    {64, u"Invalid name", u"Неверное имя"},
    {104, u"The language code is empty", u"Код языка не задан"},
    {509, u"en", u"ru"},
    {708, u"Duplicate language code", u"Повторяющийся код языка"},
    {5044, u"Duplicate name", u"Повторяющееся имя"},
    {5068, u"The item of the filter criterion content cannot be used",
     u"Элемент состава критерия отбора невозможно использовать"},
    // Ids and trees of metadata objects, built or stored.
    {611, u"The id %s is held by another object of the configuration",
     u"Идентификатор %s уже принадлежит другому объекту конфигурации"},
    {750,
     u"The stored configuration %s lists the object %s twice (in its stream \"%s\"). No right is granted until the "
     u"configuration is saved again",
     u"Сохраненная конфигурация %s указывает объект %s дважды (в ее потоке \"%s\"). Права не предоставляются, пока "
     u"конфигурация не будет сохранена заново"},
    {751, u"A metadata object cannot be placed below itself",
     u"Объект метаданных невозможно поместить под самого себя"},
    {752, u"A metadata tree may have at most %d levels", u"Дерево метаданных может иметь не более %d уровней"},
    {753, u"The stored metadata is damaged: its objects are nested more than %d levels deep",
     u"Сохраненные метаданные повреждены: их объекты вложены глубже %d уровней"},
    {754, u"The stored metadata is nested too deeply for the stack of this thread",
     u"Сохраненные метаданные вложены слишком глубоко для стека этого потока"},
    // The value tables of tabular parts, their rows and their linenumber column.
    {13, u"Line number", u"Номер строки"},
    {15, u"The line number cannot be grouped", u"Номер строки невозможно группировать"},
    {16, u"No such column", u"Колонка не найдена"},
    {18, u"Column %s is given both in the grouping and in the totals columns",
     u"Колонка %s указана и в колонках группировки, и в колонках суммирования"},
    {95, u"The value table is read-only", u"Таблица значений доступна только для чтения"},
    {701, u"The row belongs to another value table", u"Строка принадлежит другой таблице значений"},
    {5054, u"The row was deleted", u"Строка удалена"},
    {7022, u"The row or column belongs to another value table",
     u"Строка или колонка принадлежит другой таблице значений"},
};

// Rows hold their texts with the placeholders unfilled, so a %s or %d is itself part of the
// expected text. Both languages of a row carry the same placeholders in the same order: 750 names
// the configuration, then the object, then the stream, in three %s. Printf-style placeholders are
// filled by position, so a rewording that swapped two of them in one language would put the
// arguments in the wrong places there. 752 and 753 take the level limit as their %d; with a limit
// of 1000, the English 752 reads "may have at most 1000 levels".
TEST(MetadataMessagesTest, TheModelsMessagesSayWhatTheModelUsesThemFor) {
    // The array is passed without a count, so a new row needs no edit here. In the rows for the
    // rights, \n is a real line feed inside the text: 525 is "Use", a line feed, then the
    // description. 509 is a value and not a phrase: the default language code, en in one column
    // and ru in the other. Long rows such as 750 are adjacent literals that the language joins
    // into one, so the space before a closing quote belongs to the text; without it "until the"
    // and "configuration" would run together.
    test_support::expect_message_texts(kMetadataMessages);
}

}  // namespace
