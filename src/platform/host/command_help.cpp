// The help of each command of the host tool, one row per command: English, then Russian. The
// first line of each is the command's line of the whole usage text.
#include "platform/host/command_help.h"

#include "platform/core/language.h"

namespace host {

namespace {

// Finds the help of a command by its name in a fixed table and returns it in one of two languages.
// command_help_text asks for the current language and hands it to command_help_text_in, which
// walks the rows until a name matches, picks the text and appends a closing line in the same
// language. A name without a row gives an empty text. The texts are literals that live as long as
// the program, and the functions here only read them, so calls do not depend on one another or on
// any order.
struct CommandHelp {
    // The command's word exactly as the lookup expects it: the comparison is by whole content and
    // minds case, so "Info" finds no row. It must not be null, since the comparison reads it up to
    // its terminating zero.
    const char* command;
    // The whole text with its line breaks. It has to end with a line break: the closing line
    // begins with another, and the two together make the blank line between them.
    const char16_t* english;
    // Says the same as the English text, so a change to a command's options has to be made in
    // both; nothing here checks that they agree. Command and option names stay as they are typed,
    // while the placeholders are translated: DIR is КАТАЛОГ.
    const char16_t* russian;
};

// A new command needs only a row here, since the lookup loop takes the array's size by itself. The
// values are matched to the fields by position, and the two texts have the same type, so swapped
// texts would compile and show the wrong language. Neighbouring literals join into one string:
// each line needs its own line break, and only the comma after the last English line separates the
// two texts. The order of the rows does not affect the lookup as long as each name occurs once; of
// two equal names the first would win.
const CommandHelp helps[] = {
    {"create",
     u"Usage: ibtool [global options] create DIR [--locale NAME]\n"
     u"\n"
     u"Creates a file infobase in the directory DIR (made when it is missing; an empty one\n"
     u"otherwise). It has no users until the first `users DIR add`.\n"
     u"  --locale NAME      the infobase's locale (default: the process's)\n",
     u"Запуск: ibtool [общие параметры] create КАТАЛОГ [--locale ИМЯ]\n"
     u"\n"
     u"Создаёт файловую информационную базу в КАТАЛОГЕ (он создаётся, если его нет; иначе он\n"
     u"должен быть пуст). Пользователей в ней нет до первой команды `users КАТАЛОГ add`.\n"
     u"  --locale ИМЯ       локаль базы (по умолчанию локаль процесса)\n"},
    {"info",
     u"Usage: ibtool [global options] info DIR\n"
     u"\n"
     u"Shows the infobase's id, locale and generations (and a restructuring that is not settled,\n"
     u"with the statement that settles it), then its tables with their numbers, fields and\n"
     u"indexes; a nested table shows as \"Parent.Nested\".\n",
     u"Запуск: ibtool [общие параметры] info КАТАЛОГ\n"
     u"\n"
     u"Показывает идентификатор, локаль и поколения базы (и незавершённую реструктуризацию с\n"
     u"оператором, который её завершает), затем её таблицы с номерами, полями и индексами;\n"
     u"вложенная таблица показывается как \"Родитель.Вложенная\".\n"},
    {"sql",
     u"Usage: ibtool [global options] sql DIR [TEXT | -f FILE] [--no-transaction]\n"
     u"\n"
     u"Runs a batch of engine SQL statements, separated by \";\": TEXT, the file FILE, or\n"
     u"standard input (also TEXT \"-\"). Strings stand in double quotes (\"apple\"), dates as\n"
     u"DATETIME(2024, 3, 1). A SELECT prints its rows, an INSERT the references it made (or\n"
     u"\"INSERT N\"), UPDATE and DELETE how many rows they met.\n"
     u"  -f FILE            read the batch from FILE\n"
     u"  --no-transaction   run the batch without a transaction of its own; by default an\n"
     u"                     error rolls the whole batch back\n"
     u"\n"
     u"A new generation (CREATE NEW GENERATION TABLE ...) lasts only until the command ends:\n"
     u"build it, carry the rows over and commit it (COMMIT NEW GENERATION; REMOVE OLD\n"
     u"GENERATION) in one batch. In the new generation a table's name means its new copy: copy\n"
     u"the rows into a table that the restructuring leaves alone first, then from it into the new\n"
     u"copy (INSERT INTO ... VALUES (SELECT ...)), and drop it (DROP NEW GENERATION TABLE ...).\n",
     u"Запуск: ibtool [общие параметры] sql КАТАЛОГ [ТЕКСТ | -f ФАЙЛ] [--no-transaction]\n"
     u"\n"
     u"Выполняет пакет операторов SQL, разделённых \";\": ТЕКСТ, файл ФАЙЛ или стандартный\n"
     u"ввод (также ТЕКСТ \"-\"). Строки пишутся в двойных кавычках (\"apple\"), даты как\n"
     u"DATETIME(2024, 3, 1). SELECT выводит свои строки, INSERT созданные ссылки (или\n"
     u"\"INSERT N\"), UPDATE и DELETE число затронутых строк.\n"
     u"  -f ФАЙЛ            прочитать пакет из ФАЙЛА\n"
     u"  --no-transaction   выполнить пакет без собственной транзакции; по умолчанию ошибка\n"
     u"                     отменяет весь пакет\n"
     u"\n"
     u"Новое поколение (CREATE NEW GENERATION TABLE ...) живёт только до конца команды:\n"
     u"постройте его, перенесите строки и зафиксируйте его (COMMIT NEW GENERATION; REMOVE OLD\n"
     u"GENERATION) в одном пакете. В новом поколении имя таблицы означает её новую копию:\n"
     u"сначала скопируйте строки в таблицу, которую реструктуризация не меняет, затем из неё в\n"
     u"новую копию (INSERT INTO ... VALUES (SELECT ...)) и удалите её (DROP NEW GENERATION\n"
     u"TABLE ...).\n"},
    {"query",
     u"Usage: ibtool [global options] query DIR [TEXT | -f FILE] [--param NAME=VALUE ...]\n"
     u"\n"
     u"Runs a query of the query language: TEXT, the file FILE, or standard input.\n"
     u"  -f FILE            read the query from FILE\n"
     u"  --param NAME=VALUE the value of the parameter &NAME (repeats); a VALUE is NULL,\n"
     u"                     UNDEFINED, TRUE or FALSE, a number (-12.50), a date\n"
     u"                     (YYYY-MM-DD[ hh:mm:ss]), a reference (number:id as sql prints it),\n"
     u"                     \"a string\" or any other text\n",
     u"Запуск: ibtool [общие параметры] query КАТАЛОГ [ТЕКСТ | -f ФАЙЛ] [--param ИМЯ=ЗНАЧЕНИЕ ...]\n"
     u"\n"
     u"Выполняет запрос на языке запросов: ТЕКСТ, файл ФАЙЛ или стандартный ввод.\n"
     u"  -f ФАЙЛ            прочитать запрос из ФАЙЛА\n"
     u"  --param ИМЯ=ЗНАЧЕНИЕ значение параметра &ИМЯ (можно повторять); ЗНАЧЕНИЕ: NULL,\n"
     u"                     НЕОПРЕДЕЛЕНО, ИСТИНА или ЛОЖЬ, число (-12.50), дата\n"
     u"                     (ГГГГ-ММ-ДД[ чч:мм:сс]), ссылка (номер:ид, как её выводит sql),\n"
     u"                     \"строка\" или любой другой текст\n"},
    {"dump",
     u"Usage: ibtool [global options] dump DIR FILE\n"
     u"\n"
     u"Writes the infobase's dump to FILE (\"-\" standard output); an older FILE is replaced only\n"
     u"by a whole dump. Needs the infobase alone: no other session may be open.\n",
     u"Запуск: ibtool [общие параметры] dump КАТАЛОГ ФАЙЛ\n"
     u"\n"
     u"Выгружает базу в ФАЙЛ (\"-\" стандартный вывод); прежний ФАЙЛ заменяется только целой\n"
     u"выгрузкой. Нужна монопольная работа: других сеансов быть не должно.\n"},
    {"restore",
     u"Usage: ibtool [global options] restore DIR FILE\n"
     u"\n"
     u"Loads the infobase from the dump FILE, in place of what it holds; a missing or empty DIR\n"
     u"becomes a new infobase. Needs the infobase alone: no other session may be open.\n",
     u"Запуск: ibtool [общие параметры] restore КАТАЛОГ ФАЙЛ\n"
     u"\n"
     u"Загружает базу из выгрузки ФАЙЛ вместо её содержимого; из отсутствующего или пустого\n"
     u"КАТАЛОГА получается новая база. Нужна монопольная работа: других сеансов быть не должно.\n"},
    {"log",
     u"Usage: ibtool [global options] log DIR [--from DATE] [--to DATE] [--user NAME|ID]\n"
     u"                                [--event EVENT,...] [--level LEVEL,...]\n"
     u"\n"
     u"Reads the event log, oldest records first. The infobase records only the events at or\n"
     u"above its log level, and a new infobase records none: set it with `ibtool log-level`.\n"
     u"  --from DATE, --to DATE  the first and last moment (YYYY-MM-DD[ hh:mm:ss] or\n"
     u"                     YYYYMMDDhhmmss; a day alone is all of it)\n"
     u"  --user NAME|ID     one user's records (needs a log-in when the infobase has users)\n"
     u"  --event EVENT,...  these events only\n"
     u"  --level LEVEL,...  these levels only: note, information, warning, error or 0-3\n",
     u"Запуск: ibtool [общие параметры] log КАТАЛОГ [--from ДАТА] [--to ДАТА] [--user ИМЯ|ИД]\n"
     u"                                [--event СОБЫТИЕ,...] [--level УРОВЕНЬ,...]\n"
     u"\n"
     u"Читает журнал регистрации, начиная со старых записей. База записывает только события\n"
     u"не ниже своего уровня журнала, а новая база не записывает ничего: уровень задаёт\n"
     u"`ibtool log-level`.\n"
     u"  --from ДАТА, --to ДАТА  первый и последний момент (ГГГГ-ММ-ДД[ чч:мм:сс] или\n"
     u"                     ГГГГММДДччммсс; день без времени целиком)\n"
     u"  --user ИМЯ|ИД      записи одного пользователя (если в базе есть пользователи, нужен вход)\n"
     u"  --event СОБЫТИЕ,... только эти события\n"
     u"  --level УРОВЕНЬ,... только эти уровни: note, information, warning, error или 0-3\n"},
    {"log-level",
     u"Usage: ibtool [global options] log-level DIR [LEVEL]\n"
     u"\n"
     u"Shows the infobase's log level, or sets it to LEVEL: the event log records the events\n"
     u"at or above it. LEVEL is note, information, warning, error (or 0-3), or none (nothing is\n"
     u"recorded: the level of a new infobase). Setting it needs the infobase alone (no other\n"
     u"session may be open) and, where the configuration has roles, the Administration right.\n",
     u"Запуск: ibtool [общие параметры] log-level КАТАЛОГ [УРОВЕНЬ]\n"
     u"\n"
     u"Показывает уровень журнала регистрации базы или задаёт его: журнал записывает события\n"
     u"этого уровня и выше. УРОВЕНЬ: note, information, warning, error (или 0-3) или none\n"
     u"(ничего не записывается: уровень новой базы). Для изменения нужна монопольная работа\n"
     u"(других сеансов быть не должно) и, если в конфигурации есть роли, право администрирования.\n"},
    {"users",
     u"Usage: ibtool [global options] users DIR list | add NAME | set-password NAME | delete NAME\n"
     u"\n"
     u"Lists, adds, changes the password of or deletes the infobase's users. A new password is\n"
     u"asked for on the terminal (or read with --password-stdin, after the log-in's). Once the\n"
     u"infobase has a user, every command needs a log-in: --user NAME.\n",
     u"Запуск: ibtool [общие параметры] users КАТАЛОГ list | add ИМЯ | set-password ИМЯ | delete ИМЯ\n"
     u"\n"
     u"Выводит список пользователей базы, добавляет, меняет пароль или удаляет пользователя.\n"
     u"Новый пароль запрашивается на терминале (или читается с --password-stdin, после пароля\n"
     u"входа). Когда в базе есть пользователь, каждой команде нужен вход: --user ИМЯ.\n"},
};

// Entry 0 is English and entry 1 Russian, and the lookup below depends on that order. The leading
// line break sets the line off from the command's own text by a blank line.
const char16_t* global_options_line[] = {u"\nGlobal options and exit status: ibtool --help\n",
                                         u"\nОбщие параметры и коды завершения: ibtool --help\n"};

}  // namespace

// Takes the language as an argument, so a text can be had in either language whatever the current
// one is. Only 1 means Russian; every other number, negative ones included, gives English, so a
// language without texts of its own still gets help.
core::wstring command_help_text_in(std::string_view command, int language) {
    for (const CommandHelp& help : helps) {
        // With a string_view on the left this compares characters, not pointers. The whole name
        // has to match, so "log" does not stop at the row of "log-level", nor the other way round.
        if (command != help.command) continue;
        // The text is made a core::wstring first because two character pointers cannot be added.
        // The index is worked out from the same test instead of using the language directly, which
        // keeps it within the two entries: language 1 gives the Russian text with entry 1,
        // language 7 the English text with entry 0.
        return core::wstring(language == 1 ? help.russian : help.english) + global_options_line[language == 1 ? 1 : 0];
    }
    // Empty only when no row matched: a command that is found has at least the closing line in its
    // result. A caller can therefore take an empty text as the sign of an unknown command.
    return {};
}

core::wstring command_help_text(std::string_view command) {
    // The language is asked for at each call and not kept, so a change of it shows in the next
    // help text. Its number has to follow the convention above, with 1 for Russian.
    return command_help_text_in(command, core::current_language());
}

}  // namespace host
