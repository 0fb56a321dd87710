// The SELECT statement of a batch, from its first token to the nested record set of its result.
#include "database/run/select_handler.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "database/parser/input_reader.h"
#include "database/parser/lexer.h"
#include "database/plan/select_statement_planner.h"
#include "database/run/changed_tables.h"
#include "database/run/select_statement_runner.h"
#include "database/run/temp_table_set.h"
#include "interfaces/statement_limits.h"
#include "platform/core/numeric.h"
#include "platform/core/wide_stream.h"
#include "schema/database_exception.h"
#include "stmtmodel/sql_query_level.h"
#include "stmttext/schema_table_numbers.h"
#include "stmttext/select_statement_writer.h"
#include "stmttext/select_text_assembly.h"
#include "stmttext/sql_dialect.h"
#include "stmttext/sql_expr_translator.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

SqlSelectHandler::SqlSelectHandler(SqlBatchRunner& runner) : runner_(runner) {}

SqlSelectHandler::~SqlSelectHandler() = default;

// Only the names and the parser are dropped. The kept plans stay, because each has a parser of its
// own and is found by a key that names everything it was made for.
void SqlSelectHandler::startBatch() {
    names_.reset();
    parser_.reset();
}

// Fills the caller's key in place and leaves its text alone, so after a true return the text is
// still the one of an earlier statement until executeSelect copies the batch text in. The early
// returns come before the first write, so a refused batch leaves the key as it was.
bool SqlSelectHandler::planKey(IEngineConnection& engine, const IDBSchema* schema, SelectPlanKey& key) const {
    const core::wstring* text = runner_.batchText();
    // Generated tables are handed to the parser as tables a name can resolve to, and the key has
    // no entry for them. A plan made while there are some could therefore not be told from one
    // made without them.
    if (text == nullptr || !runner_.firstStatement() || !runner_.generatedTables().empty()) return false;
    // A text this long is read again rather than kept: its key would hold copies of it, and
    // reading it costs what its length costs anyway.
    if (text->size() > planned_text_limit) return false;
    // The key's memory is used again for every statement, so the parameters of the last one must
    // go first.
    key.parameters.clear();
    if (const auto* parameters = runner_.statementParameters()) {
        // Name, kind and length are kept but not the value: the same batch with other values finds
        // the same plan, and the values are bound when it is sent.
        for (const auto& [name, p] : *parameters)
            key.parameters.push_back({name, p.kind, statement_parameter_length(p)});
    }
    key.schema = schema;
    key.schemaVersion = runner_.structureManager().version();
    key.schemaStatements = runner_.schemaStatementCount();
    key.newGenerationView = runner_.newGenerationView();
    // Without a callback the depth counts as 0, here as in executeSelect, so a plan's key and its
    // text agree on it.
    key.transactionDepth = transactionDepth_ ? transactionDepth_() : 0;
    key.scopeDepth = scopeDepth_ ? scopeDepth_() : 0;
    key.engine = &engine;
    key.dbmsKind = engine.dbmsKind();
    // Must follow the same rule as the year offset given to the dialect in executeSelect.
    // Otherwise a plan could be found under an offset that its date literals were not written
    // with.
    key.yearOffset = key.dbmsKind == dbms_sql_server ? engine.serverValue() : 0;
    key.dates = dates_;
    return true;
}

// Tries the kept plans from the cheapest test to the dearest: the last plan sent by shape, the
// exact text, the shape with its digits where the last ones ended, and the shape found by running
// a lexer over the text. A hit sends the plan and returns. Otherwise the statement is parsed,
// planned, written and sent, and then kept if it can be.
void SqlSelectHandler::executeSelect() {
    IEngineConnection* engine = runner_.engine();
    assert(engine != nullptr);
    runner_.setStatementMode(2);
    core::InterfacePtr<IDBSchema> schema = runner_.currentSchema();
    // Both stay empty when the batch can have no key. A filled key later decides that the plan is
    // kept, and a filled shape that it may be kept by shape.
    std::optional<SelectPlanKey> key;
    std::optional<ReferenceShape> shape;
    if (planKey(*engine, schema.get(), key_)) {
        const int32_t depth = key_.transactionDepth;
        const core::wstring& text = *runner_.batchText();
        // A lookup loop repeats one shape under one key: its plan is sent at once.
        if (lastShaped_) {
            // A difference in anything but the text ends this shortcut until a shape is found
            // again. A difference in the text alone leaves the last plan in place for the next
            // statement.
            if (!lastShapedKey_.sameBesidesText(key_)) {
                lastShaped_ = nullptr;
            } else if (hasShape(text, lastShapedKey_.text, lastShaped_->referenceEnd, digits_)) {
                // This copy of the pointer keeps the plan alive for the whole send, whatever
                // happens to lastShaped_ meanwhile.
                std::shared_ptr<SelectPlan> plan = lastShaped_;
                sendShaped(*plan, *engine, schema.get(), depth);
                return;
            }
        }
        // The text is copied only here, since the shortcut above compares the batch text where it
        // lies.
        key_.text = text;
        if (std::shared_ptr<SelectPlan> plan = plans_.find(key_)) {
            // The lexer did not read the statement this time, so the runner is told the end
            // position noted when the plan was made.
            runner_.finishInputAt(plan->endPosition);
            sendPlanned(*plan->context, *engine, schema.get(), depth, *plan->resultForm);
            return;
        }
        // A lookup loop repeats one shape: tried first without reading the text.
        if (lastReferenceEnd_ != 0) {
            shapedKey_ = key_;
            // Takes it on trial that the digits end at the same offset as last time. A wrong guess
            // costs little: either there are no digits there, or the shape made from them is not
            // among the plans.
            if (shapeInto(key_.text, lastReferenceEnd_, shapedKey_.text, digits_)) {
                std::shared_ptr<SelectPlan> plan = shapedPlans_.find(shapedKey_);
                // Equal shape texts are not enough. The plan's own literal must end at this offset
                // too, or the digits just read would belong to another place in the text than the
                // one the plan was made with.
                if (plan && plan->referenceEnd == lastReferenceEnd_) {
                    lastShaped_ = plan;
                    lastShapedKey_ = shapedKey_;
                    sendShaped(*plan, *engine, schema.get(), depth);
                    return;
                }
            }
        }
        key = key_;
        // This runs a lexer over the whole text, so it comes after the lookups that need none.
        shape = referenceShape(key->text);
        if (shape) {
            SelectPlanKey shaped = *key;
            shaped.text = shape->text;
            if (std::shared_ptr<SelectPlan> plan = shapedPlans_.find(shaped)) {
                // Noted so that the next text of this shape is found by its offset, without a
                // lexer.
                lastReferenceEnd_ = plan->referenceEnd;
                lastShaped_ = plan;
                lastShapedKey_ = shaped;
                // sendShaped takes the digits from digits_. The two shortcuts above fill it
                // themselves, but referenceShape returns its digits apart.
                digits_ = shape->digits;
                sendShaped(*plan, *engine, schema.get(), depth);
                return;
            }
        }
    }
    // Counted before parsing, so a statement that then fails with an exception is counted too.
    ++planned_;
    // There is no parser after startBatch, or after the last one went into a kept plan. Otherwise
    // the statements of one batch share it, which is why all its settings are given again below.
    if (!parser_) parser_ = std::make_unique<SqlStatementParser>(runner_.lexer(), runner_.positionSource());
    SqlStatementParser& parser = *parser_;
    parser.setCurrentSchema(schema.get());
    parser.setTargetSchema(schema.get());
    parser.setScopeCount(scopeDepth_ ? scopeDepth_() : 0);
    parser.setConstTables(&runner_.constTables());
    parser.setTempTables(&runner_.generatedTables());
    parser.setStatementParameters(runner_.statementParameters());
    parser.syncToken();
    // Ends the statement in the parser on every way out, exceptions included. It is declared
    // before context, so it runs after that pointer has been released.
    struct Finish {
        SqlStatementParser& parser;
        ~Finish() { parser.finishStatement(); }
    } finish{parser};
    SqlPtr<SqlStatementContext> context = parser.parseSelectStatement();
    assert(context && !context->parts.empty());

    const int32_t kind = engine->dbmsKind();
    const int32_t yearOffset = kind == dbms_sql_server ? engine->serverValue() : 0;
    SqlDialect dialect(kind, dates_, yearOffset);
    SchemaTableNumbers tables(schema.get(), runner_.positionSource());
    SqlExprTranslator translator(dialect, tables, runner_.positionSource());
    SelectStatementWriter::Environment environment;
    environment.dialect = &dialect;
    environment.names = &names_;
    environment.physicalName = [this](const IDBTable* table, int32_t mode) {
        // A table the statement layer made (SELECT ... INTO) is named by its own name.
        if (DBTable::from(table)->isGenerated()) mode = name_mode_generated;
        return runner_.physicalTableName(table, mode);
    };
    // Read anew because key_ is filled only for a batch that can have a key.
    const int32_t transactionDepth = transactionDepth_ ? transactionDepth_() : 0;
    environment.transactionDepth = transactionDepth;
    if (localeText_) environment.localeText = localeText_();
    SelectStatementWriter writer(std::move(environment));
    // Planner, translator and writer work through one another: the planner has each block
    // translated, and the translator calls back for the text of a scalar subquery. The lambdas
    // capture locals by reference, so they are valid only until this function returns.
    SelectStatementPlanner planner(parser,
                                   [&](SqlQueryBlock& block) { translator.translateSelectBlock(block, *context); });
    planner.setColumnAliases([this] { return names_.newColumnAlias(); });
    // A scalar subquery is written where its value stands: prepared, written and assembled when
    // the translator reaches it.
    translator.setSubqueryText([&](SqlExpr& subquery) {
        SqlStatementContext* nested = subquery.subqueryContext.get();
        // A subquery that has no statement context, or one without parts, gives an empty text.
        if (nested == nullptr || nested->parts.empty()) return core::wstring();
        planner.prepareListedSubquery(*nested);
        writer.writeSelectParts(*nested);
        return takeInPlaceText(*nested);
    });
    planner.prepareStatement(*context);
    // Before the target of SELECT ... INTO is (re)defined and anything is sent.
    parser.requireStatementEnd();
    parser.defineIntoTable();

    writer.writeSelectParts(*context);
    assembleLevelTexts(*context);
    // A plan that is not kept reads only the assembled statements from here on.
    if (!key) releaseClauseTexts(*context, false);

    // Starts empty and is filled by the first send. The plan then holds the same object, so later
    // sends need not work out names and columns again.
    auto form = std::make_shared<SelectResultForm>();
    // Sent before it is kept: if sending throws, no plan is stored.
    sendPlanned(*context, *engine, schema.get(), transactionDepth, *form);
    // Kept when the statement was the whole batch (its end is the batch's end) and stored nothing.
    if (key && runner_.lexer().token() == tok_end && !context->parts.front()->intoTable) {
        auto plan = std::make_shared<SelectPlan>();
        plan->schema = schema;
        plan->context = context;
        plan->endPosition = runner_.lexer().errorPosition();
        plan->resultForm = std::move(form);
        parser.finishStatement();
        // The plan takes the parser over, which leaves parser_ null, so the next statement that
        // has to be read makes a new one.
        plan->parser = std::move(parser_);
        // Also fills the places where the digits stand. When it fails, the plan is kept under its
        // exact text and serves only that one record.
        if (shape && holdsReferenceOnce(*context, shape->digits, plan->referencePlaces)) {
            plan->referenceDigits = shape->digits;
            plan->referenceEnd = shape->end;
            lastReferenceEnd_ = shape->end;
            SelectPlanKey shaped = *key;
            shaped.text = shape->text;
            // Must come before the store below, which moves plan away.
            lastShaped_ = plan;
            lastShapedKey_ = shaped;
            shapedPlans_.store(shaped, std::move(plan));
        } else {
            plans_.store(*key, std::move(plan));
        }
    }
}

// Reads the text with a reader and lexer of its own, so the position of the batch's lexer does not
// change. A text without any reference literal gives nothing.
std::optional<SqlSelectHandler::ReferenceShape> SqlSelectHandler::referenceShape(const core::wstring& text) {
    static const char16_t hex[] = u"0123456789ABCDEF";
    core::WideStringStream stream(text);
    SqlInputReader reader;
    reader.setSource(&stream);
    SqlLexer lexer(reader);
    lexer.reset();
    std::optional<ReferenceShape> found;
    try {
        for (int32_t token = lexer.nextToken(); token != tok_end; token = lexer.nextToken()) {
            if (token != tok_reference) continue;
            if (found) return std::nullopt;  // more than one
            // The digits end the token; read from the text there (the empty reference, which may
            // be written otherwise than by its digits, has no shape), they must be the lexer's.
            found = shapeIfAt(text, static_cast<size_t>(reader.readCount()));
            if (!found) return std::nullopt;
            for (size_t i = 0; i < 16; ++i) {
                // Each byte of the id is compared as two digits, high half first: a byte 0x3F must
                // stand in the text as "3F". A literal whose digits are in another order than the
                // id's bytes has no shape, as writing digits in its place would then name another
                // record.
                const uint8_t b = lexer.referenceId()[i];
                if (found->digits[2 * i] != hex[b >> 4] || found->digits[2 * i + 1] != hex[b & 15]) return std::nullopt;
            }
        }
    } catch (const core::Exception&) {
        return std::nullopt;  // the statement itself reports it
    }
    return found;
}

std::optional<SqlSelectHandler::ReferenceShape> SqlSelectHandler::shapeIfAt(const core::wstring& text, size_t end) {
    ReferenceShape shape;
    shape.end = end;
    if (!shapeInto(text, end, shape.text, shape.digits)) return std::nullopt;
    return shape;
}

// The digits come out in upper case however the text writes them, so they can be compared with a
// plan's digits directly. They count only after a true return: for the empty reference they have
// already been assigned when the result is false.
bool SqlSelectHandler::readDigits(const core::wstring& text, size_t end, core::wstring& digits) {
    // Each digit's upper-case form (0: not a hexadecimal digit), for the characters below 128.
    static constexpr auto upper = [] {
        std::array<char16_t, 128> table{};
        for (char16_t c = u'0'; c <= u'9'; ++c) table[c] = c;
        // Lower-case letters share the entry of their capitals: 'b' (0x62) and 'B' (0x42) both
        // give 'B'.
        for (char16_t c = u'A'; c <= u'F'; ++c) table[c] = table[c + (u'a' - u'A')] = c;
        return table;
    }();
    // 33 is the 32 digits and the ":" before them: with end 40 the ":" is at 7 and the digits at 8
    // to 39. The first test also keeps end - 33 from wrapping around.
    if (end < 33 || end > text.size() || text[end - 33] != u':') return false;
    // All 32 read without a branch each (the digits of a key are random): a unit at or above 128,
    // or one that is no digit, marks the text as not of the shape.
    const char16_t* from = text.data() + (end - 32);
    char16_t read[32];
    unsigned other = 0;
    unsigned nonZero = 0;
    for (size_t i = 0; i < 32; ++i) {
        const char16_t c = from[i];
        // The mask keeps the index inside the table for any unit. U+0141 is looked up as 0x41 and
        // gives 'A', but its shift by 7 gives 2, which marks it as no digit.
        const char16_t digit = upper[c & 127u];
        other |= (c >> 7) | unsigned(digit == 0);
        // Exclusive or with '0' gives 0 for the digit 0 alone, so nonZero stays 0 only if all 32
        // digits are 0.
        nonZero |= digit ^ u'0';
        read[i] = digit;
    }
    if (other != 0) return false;
    digits.assign(read, 32);
    return nonZero != 0;  // the empty reference is read and planned
}

// The shape is as long as the text, so offsets mean the same in both: with end 60 the units 28 to
// 59 become "0". On false, shape is left as it was.
bool SqlSelectHandler::shapeInto(const core::wstring& text, size_t end, core::wstring& shape, core::wstring& digits) {
    if (!readDigits(text, end, digits)) return false;
    shape.assign(text);
    std::fill_n(shape.begin() + static_cast<std::ptrdiff_t>(end - 32), 32, u'0');
    return true;
}

// Compares in place and copies nothing but the digits. Outside them a single different unit, even
// a space or the case of a letter, means another shape.
bool SqlSelectHandler::hasShape(const core::wstring& text, const core::wstring& shape, size_t end,
                                core::wstring& digits) {
    // The test for 32 keeps end - 32 below from wrapping around.
    if (text.size() != shape.size() || end < 32 || end > text.size()) return false;
    // Equal units compared as bytes: the character traits' compare takes a unit at a time.
    const auto same = [&](size_t from, size_t count) {
        return std::memcmp(text.data() + from, shape.data() + from, count * sizeof(char16_t)) == 0;
    };
    // The digits are read last, so the caller's string changes only once the rest of the text is
    // known to be equal.
    return same(0, end - 32) && same(end, text.size() - end) && readDigits(text, end, digits);
}

// rewriteReference changes only the places found here. A record's digits that had gone anywhere
// else would stay there, and the plan sent for another record would still ask for the old one.
bool SqlSelectHandler::holdsReferenceOnce(SqlStatementContext& context, const core::wstring& digits,
                                          std::vector<SelectPlan::ReferencePlace>& places) {
    places.clear();
    if (context.parts.size() != 1) return false;
    std::vector<core::wstring> creates;
    TempTableSet::writeTempTableCreates(&context, creates);
    if (!creates.empty()) return false;
    // If the dialect writes the literal in some other form, the search finds nothing and the plan
    // is not kept by shape.
    const core::wstring literal = u"0x" + digits;
    size_t inTexts = 0;
    size_t inWhere = 0;
    const auto& levels = context.parts.front()->levels;
    for (size_t n = 0; n < levels.size(); ++n) {
        for (const bool where : {false, true}) {
            const core::wstring& text = where ? levels[n]->whereText : levels[n]->statementText;
            for (size_t at = text.find(literal); at != core::wstring::npos; at = text.find(literal, at + 1)) {
                ++(where ? inWhere : inTexts);
                // The offset skips "0x" and points at the first digit: a literal found at 50 is
                // noted as 52.
                places.push_back({n, where, at + 2});
            }
        }
    }
    // The literal must stand once in a statement text and once in a WHERE text, so there are two
    // places to rewrite. A literal in the select list gives no match in a WHERE text and is
    // refused.
    return inTexts == 1 && inWhere == 1;
}

// Old and new digits have the same length, so they are overwritten in place and the noted offsets
// stay right for the next record.
void SqlSelectHandler::rewriteReference(SelectPlan& plan, const core::wstring& digits) {
    if (digits == plan.referenceDigits) return;
    const auto& levels = plan.context->parts.front()->levels;
    for (const SelectPlan::ReferencePlace& place : plan.referencePlaces) {
        core::wstring& text = place.where ? levels[place.level]->whereText : levels[place.level]->statementText;
        assert(text.compare(place.offset, digits.size(), plan.referenceDigits) == 0);
        std::copy(digits.begin(), digits.end(), text.begin() + static_cast<std::ptrdiff_t>(place.offset));
    }
    // Set last, because until then referenceDigits says what the texts hold, which the first test
    // and the assertion rely on.
    plan.referenceDigits = digits;
}

// The caller must have filled digits_ for this text. The plan itself is changed and holds the new
// record's digits until the next rewrite.
void SqlSelectHandler::sendShaped(SelectPlan& plan, IEngineConnection& engine, IDBSchema* schema,
                                  int32_t transactionDepth) {
    rewriteReference(plan, digits_);
    runner_.finishInputAt(plan.endPosition);
    sendPlanned(*plan.context, engine, schema, transactionDepth, *plan.resultForm);
}

// Used for the first send as well as for every later send of a kept plan, so whatever must happen
// at each run belongs here and not in the planning.
void SqlSelectHandler::sendPlanned(SqlStatementContext& context, IEngineConnection& engine, IDBSchema* schema,
                                   int32_t transactionDepth, SelectResultForm& form) {
    // The tables the statement changes (FOR UPDATE) are kept by the engine for the transaction.
    for (const auto& part : context.parts)
        noteChangedTables(engine, transactionDepth, *part,
                          [this](const IDBTable* table) { return runner_.physicalTableName(table, name_mode_schema); });

    IRecordWriter* result = runner_.result();
    SqlQueryBlock& first = *context.parts.front();
    // For a SELECT ... INTO the nested record set is replaced by a number. Under a connection of
    // neither kind nothing is sent and the number is 0.
    if (first.intoTable) {
        int32_t rows = 0;
        const int32_t kind = engine.dbmsKind();
        if (kind == dbms_file_engine) rows = selectIntoEngine(context);
        if (kind == dbms_sql_server) rows = selectIntoTransactSql(context);
        result->putInt32(rows);
        result->endRow();
        return;
    }
    SelectStatementRunner sender(
        &engine, schema, dates_,
        RequestParameters(runner_.statementParameters(), engine.dbmsKind() == dbms_file_engine));
    std::shared_ptr<const std::vector<BatchResultColumn>> columns;
    // No names are given, so they come from the statement, and its columns are described for the
    // runner as well.
    core::InterfacePtr<RecordBuffer> rows = sender.makeSelectResult(context, result, nullptr, &columns, &form);
    runner_.noteResultColumns(std::move(columns));
    result->putTable(rows.get());
    result->endRow();
}

// Runs the statement as single requests: the temporary tables, the drop of the old target, then
// the text of level 0.
int32_t SqlSelectHandler::selectIntoEngine(SqlStatementContext& context) {
    IEngineConnection* engine = runner_.engine();
    SqlQueryBlock& first = *context.parts.front();
    const RequestParameters parameters(runner_.statementParameters(), engine->dbmsKind() == dbms_file_engine);
    TempTableSet set(engine, {SqlPtr<SqlStatementContext>(&context)}, parameters);
    int32_t rows = 0;
    // The order matters: the old target must be gone before the statement that stores into it
    // runs. All of it is done inside runThenDropAll, so the temporary tables are dropped
    // afterwards.
    auto work = [&] {
        set.createTempTables(&context);
        if (first.dropFirst) engine->dropTable(runner_.physicalTableName(first.intoTable.get(), 1));
        core::InterfacePtr<IRecordReader> reader;
        std::vector<EngineParameter> values;
        const core::wstring text = parameters.bind(first.levels[0]->statementText, values);
        engine->execute(reader, text, {}, {}, values);
        core::Numeric count;
        // The number of stored rows is the first column of the first row. Without a reader, a row
        // or a value it stays 0.
        if (reader && reader->next() && reader->getNumeric(0, count)) rows = static_cast<int32_t>(count.toInt64());
    };
    set.runThenDropAll(work);
    return rows;
}

// Does the work of selectIntoEngine in one batch: creates, drop of the old target, the SELECT,
// then the drops of the temporary tables.
int32_t SqlSelectHandler::selectIntoTransactSql(SqlStatementContext& context) {
    IEngineConnection* engine = runner_.engine();
    SqlQueryBlock& first = *context.parts.front();
    std::vector<core::wstring> creates;
    TempTableSet::writeTempTableCreates(&context, creates);
    // Put among the creates so that it runs just before the SELECT and is counted with the results
    // skipped below.
    if (first.dropFirst) creates.push_back(u"DROP TABLE " + runner_.physicalTableName(first.intoTable.get(), 1));
    std::vector<core::wstring> drops;
    TempTableSet::writeTempTableDrops(&context, drops);
    const RequestParameters parameters(runner_.statementParameters());
    std::vector<BatchStatement> statements;
    std::vector<EngineParameter> values;
    // Each bind adds to the one list of values, so the statements must be bound in the order in
    // which they are sent.
    for (auto& text : creates) statements.push_back({parameters.bind(text, values), {}});
    statements.push_back({parameters.bind(first.levels[0]->statementText, values), {}});
    for (auto& text : drops) statements.push_back({std::move(text), {}});
    core::InterfacePtr<IRecordReader> results;
    execute_batch(*engine, results, statements, values);
    if (!results) return 0;
    // Each statement has one row in the results. With two creates, rows 0 and 1 are passed over
    // and the third step stands on the row of the SELECT, hence <=.
    for (size_t i = 0; i <= creates.size(); ++i)
        if (!results->next()) return 0;
    core::InterfacePtr<IRecordReader> count;
    if (!results->getTable(0, count) || !count || !count->next()) return 0;
    core::Numeric n;
    // The count is asked for as a numeric first and as a 32-bit integer if that fails; if neither
    // is there, the result is 0.
    if (count->getNumeric(0, n)) return static_cast<int32_t>(n.toInt64());
    int32_t value = 0;
    count->getInt32(0, value);
    return value;
}

}  // namespace korvane
