// The INSERT statement of the statement parser: the target, the column list tree with its default
// list, and the rows (literal rows with nested rows for nested tables, or a SELECT), collected
// into record buffers whose columns are the target's columns.
#include <cassert>

#include "database/parser/field_literal_store.h"
#include "database/parser/keyword_codes.h"
#include "database/parser/statement_parser.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "schema/database_exception.h"
#include "schema/db_table.h"
#include "schema/name_fold.h"
#include "schema/record_buffer.h"
#include "stmtmodel/field_types.h"

namespace korvane {

namespace {

constexpr int32_t kw_values = 112;

SqlTypeComponent insert_probe(int32_t kind, int32_t length = 0) {
    return SqlTypeComponent(kind, length, 0, false, 0, u"", ref_kind_none);
}

int insert_hex_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Lists the tokens that storeLiteralValue handles. A literal added here must be added to both
// switches there, since its default case returns without storing.
bool is_literal_token(int32_t token) {
    switch (token) {
        case tok_number:
        case tok_string:
        case tok_binary:
        case tok_datetime:
        case tok_reference:
        case kw::true_:
        case kw::false_:
        case kw::null_:
        case kw::undefined: return true;
        default: return false;
    }
}

// The buffer's columns are fixed from the target's names at this moment, so the column list has to
// be complete before the call.
core::InterfacePtr<IRecordWriter> new_rows(const SqlInsertTarget* target) {
    auto buffer = RecordBuffer::create();
    buffer->begin(target->columnNames());
    return core::InterfacePtr<IRecordWriter>(static_cast<IRecordWriter*>(buffer.get()));
}

}  // namespace

void SqlStatementParser::startAtCurrentToken() { current_ = snapshot(); }

// Without a holder only the grammar is read: target and rows stay null and are passed down that
// way, and the same tokens are consumed. With one, names are resolved and values stored as they
// are read.
void SqlStatementParser::parseInsert() {
    assert(token() == tok_insert);
    SqlInsertHolder* holder = currentInsert_;
    next();
    bool byReference = false;
    if (token() == tok_ref) {
        byReference = true;
        next();
    }
    if (token() == kw::into_) next();
    if (token() != tok_identifier) raise(122);
    if (holder != nullptr) {
        // Has to be set before the target is resolved, because resolveInsertTarget reads it, and
        // so do the column checks later on.
        holder->refFlag = byReference ? 1 : 0;
        resolveInsertTarget(tokenText());
    }
    next();
    SqlInsertTarget* target = holder != nullptr ? holder->target.get() : nullptr;
    if (token() == tok_lparen) {
        next();
        parseInsertColumns(target);
    } else if (target != nullptr) {
        // Without a column list, the default columns of the table and its nested tables are used.
        addAllInsertColumns(target);
    }
    if (token() != kw_values) raise(241);
    next();
    if (token() != tok_lparen) raise(126);
    core::InterfacePtr<IRecordWriter> rows;
    // Created only now, once the column list or the default list has filled the target.
    if (target != nullptr) rows = new_rows(target);
    parseValuesList(target, rows.get(), false);
    // The holder receives the rows only after the whole list has been read, so an error in between
    // leaves it without them.
    if (holder != nullptr) holder->rows = rows.query<IRecordReader>();
}

void SqlStatementParser::resolveInsertTarget(const core::wstring& name) {
    SqlInsertHolder* holder = currentInsert_;
    assert(holder != nullptr);
    IDBTable* table = nullptr;
    // Without an owning block this is a statement of its own, and the name is looked up among the
    // tables.
    if (holder->ownerBlock == nullptr) {
        table = findTable(name, 1);
        if (table == nullptr) raise(207, name);
        // The REF form needs a table that has a self-reference field; otherwise message 425 is
        // raised.
        if (holder->refFlag != 0 && selfRefField(table) == nullptr) raise(425, name);
    } else {
        if (holder->refFlag != 0) raise(424);
        // A nested table of the UPDATE's target: its rows are owned by the updated records. (A
        // table nested in one of the target's owners would get rows owned by no record of its own.)
        IDBTable* first = holder->ownerBlock->targetTable.get();
        assert(first != nullptr);
        table = first->tableByName(name);
        if (table == nullptr) raise(221, first->name(), name);
    }
    holder->target = new SqlInsertTarget(table);
}

// Starts on the token after the opening parenthesis and returns past the closing one. An empty
// list is accepted and adds no columns.
void SqlStatementParser::parseInsertColumns(SqlInsertTarget* parent) {
    if (token() == tok_rparen) {
        next();
        return;
    }
    for (;;) {
        parseInsertColumnPath(parent);
        if (token() == tok_rparen) break;
        if (token() != tok_comma) raise(123);
        next();
    }
    next();
}

// Walks one path: a plain name, a nested path such as lines.qty, a group such as lines.(id, qty),
// or lines.* for the default columns. A group or a star ends the path.
void SqlStatementParser::parseInsertColumnPath(SqlInsertTarget* parent) {
    if (token() != tok_identifier) raise(128);
    SqlInsertTarget* node = resolveInsertColumn(parent);
    next();
    while (token() == tok_dot) {
        next();
        if (token() != tok_lparen && token() != tok_star && token() != tok_identifier) raise(242);
        // A node with fieldNode set is a field and can only be the last step, so a dot after it
        // raises 244 with the name that followed.
        if (node != nullptr && node->fieldNode != 0) {
            // A field has no columns below it.
            raise(244, node->name(), token() == tok_identifier ? tokenText() : u"*");
        }
        if (token() == tok_lparen) {
            next();
            // The group calls back into the list reader with the nested table as parent, so groups
            // can be nested to any depth.
            parseInsertColumns(node);
            return;
        }
        if (token() == tok_star) {
            if (node != nullptr) addAllInsertColumns(node);
            next();
            return;
        }
        node = resolveInsertColumn(node);
        next();
    }
}

SqlInsertTarget* SqlStatementParser::resolveInsertColumn(SqlInsertTarget* parent) {
    // With no parent only the grammar is read, and the null result carries that down the rest of
    // the path.
    if (parent == nullptr) return nullptr;
    assert(parent->fieldNode == 0);
    const core::wstring name = tokenText();
    IDBTable* table = parent->table.get();
    // Fields and nested tables are both looked up, so a name found as both is refused as ambiguous
    // (245) instead of one being preferred.
    IDBField* field = table->fieldByName(name);
    IDBTable* nested = table->tableByName(name);
    if (field == nullptr && nested == nullptr) raise(244, table->name(), name);
    if (field != nullptr && nested != nullptr) raise(245, table->name(), name);
    const bool byReference = currentInsert_ != nullptr && currentInsert_->refFlag != 0;
    if (field != nullptr && !SqlInsertTarget::mayBeFilled(field, byReference)) raise(247, name);
    // A name that is already present returns its existing node. So lines.id, lines.qty gathers two
    // columns under one lines node, and a repeated field adds no second column. The folded key
    // makes this independent of case.
    auto present = parent->byName.find(fold_name(name));
    if (present != parent->byName.end()) return present->second;
    SqlPtr<SqlInsertTarget> node(field != nullptr ? new SqlInsertTarget(field) : new SqlInsertTarget(nested));
    parent->addChild(node.get());
    return node.get();
}

void SqlStatementParser::addAllInsertColumns(SqlInsertTarget* parent) {
    assert(parent != nullptr && parent->fieldNode == 0);
    const bool byReference = currentInsert_ != nullptr && currentInsert_->refFlag != 0;
    IDBTable* table = parent->table.get();
    // Fields come first and nested tables after them. The order matters, because row values are
    // matched to the children by position.
    for (const auto& field : table->fields())
        if (SqlInsertTarget::inDefaultList(field.get(), byReference))
            parent->addChild(new SqlInsertTarget(field.get()));
    for (const auto& nested : table->tables()) {
        SqlPtr<SqlInsertTarget> node(new SqlInsertTarget(nested.get()));
        // Goes down only into a nested table that addChild has taken, so one that it refuses is
        // not filled.
        if (parent->addChild(node.get())) addAllInsertColumns(node.get());
    }
}

// Reads either a single row, (1, 2), or a list of rows, ((1, 2), (3, 4)). Starts on the opening
// parenthesis and returns past the closing one.
void SqlStatementParser::parseValuesList(SqlInsertTarget* target, IRecordWriter* rows, bool nested) {
    assert(token() == tok_lparen);
    next();
    // A second parenthesis normally opens the first of several rows. If the first column is a
    // nested table, it opens that column's rows instead: with the columns lines and id, ((1, 2),
    // 5) is one row whose lines value holds the row 1, 2.
    const bool nestedFirst = target != nullptr && !target->children.empty() && target->children.front()->fieldNode == 0;
    if (token() != tok_lparen || nestedFirst) {
        parseRowOrSelect(target, rows, nested);
        return;
    }
    for (;;) {
        // Steps over the row's own parenthesis. parseRowOrSelect consumes the matching one, so the
        // token afterwards is a comma or the end of the list.
        next();
        parseRowOrSelect(target, rows, nested);
        if (token() == tok_rparen) break;
        if (token() != tok_comma) raise(123);
        next();
        if (token() != tok_lparen) raise(126);
    }
    next();
}

// Reads the content of one pair of parentheses, a SELECT or the values of a row, and returns past
// the closing one. A null target means that only the grammar is checked.
void SqlStatementParser::parseRowOrSelect(SqlInsertTarget* target, IRecordWriter* rows, bool nested) {
    if (token() == kw::select_) {
        // A nested SELECT is dealt with on the spot, because its rows become part of the value of
        // the row being built.
        if (nested) {
            parseNestedSelectRows(target, rows);
            if (token() != tok_rparen) raise(132);
            next();
            return;
        }
        // The number of literal rows collected so far tells where the SELECT's rows belong: in
        // ((1, 2), (SELECT ...), (3, 4)) it is 1.
        int32_t position = 0;
        if (rows != nullptr)
            if (auto collected = core::query_interface<IRecordReader>(rows)) position = collected->rowCount();
        // At depth 0 the SELECT is read in the usual way. Inside a dependent statement it is
        // skipped while there is no holder, and read from the replayed tokens once there is one.
        if (dependentDepth_ == 0) parseSelectRows(target, position);
        else if (currentInsert_ == nullptr) skipSelectRows();
        else parseDependentSelectRows(target, position);
        if (token() != tok_rparen) raise(132);
        next();
        return;
    }
    const size_t columns = target != nullptr ? target->children.size() : 0;
    size_t given = 0;
    if (token() != tok_rparen) {
        for (;;) {
            SqlInsertTarget* column = nullptr;
            if (target != nullptr) {
                // Checked before the child is fetched, so a surplus value raises 250 and never
                // indexes past the children.
                if (given >= columns) raise(250);
                column = target->children[given].get();
            }
            storeRowValue(column, rows);
            ++given;
            if (token() == tok_rparen) break;
            if (token() != tok_comma) raise(123);
            next();
        }
    }
    next();
    // An empty row list of a nested table gives no rows.
    if (given == 0 && nested) return;
    // Names the first column left without a value: with three columns and two values, that is
    // children[2]. Without a target, columns is 0 and the test cannot fail.
    if (given < columns) raise(249, target->children[given]->name());
    if (rows != nullptr) rows->endRow();
}

// Reads one value and moves past it: nested rows in parentheses, a parameter after @, or a literal
// with an optional minus. A null column checks only the form.
void SqlStatementParser::storeRowValue(SqlInsertTarget* column, IRecordWriter* rows) {
    if (token() == tok_lparen) {
        if (column != nullptr && column->fieldNode != 0) raise(248);
        core::InterfacePtr<IRecordWriter> nestedRows;
        // The nested rows get a buffer of their own, which goes into the outer row as a single
        // value once it is complete.
        if (column != nullptr) nestedRows = new_rows(column);
        parseValuesList(column, nestedRows.get(), true);
        if (rows != nullptr) {
            core::InterfacePtr<IRecordReader> reader = nestedRows.query<IRecordReader>();
            rows->putTable(reader.get());
        }
        return;
    }
    // A missing column counts as plain, so the grammar pass does not raise 251 for a column it
    // does not know.
    const bool plainColumn = column == nullptr || column->fieldNode != 0;
    if (token() == tok_at) {
        next();
        if (token() != tok_identifier) raise(401);
        if (!plainColumn) raise(251);
        if (column != nullptr) storeParameter(column->field.get(), rows, tokenText());
        next();
        return;
    }
    bool negate = false;
    // The sign is a token of its own and may stand only before a number, so -NULL or a minus
    // before a string raises 243.
    if (token() == tok_minus) {
        next();
        if (token() != tok_number) raise(243);
        negate = true;
    }
    if (!is_literal_token(token())) raise(243);
    if (!plainColumn) raise(251);
    if (column != nullptr && rows != nullptr) storeLiteralValue(column->field.get(), rows, negate);
    next();
}

// Works in two switches: the first describes the component the field must have, the second writes.
// The type check stands between them, so a refused literal has written nothing.
void SqlStatementParser::storeLiteralValue(IDBField* field, IRecordWriter* writer, bool negate) {
    assert(field != nullptr && writer != nullptr);
    const int32_t t = token();
    if (t == kw::null_) {
        if (!field->nullable()) raise(307, field->name());
        writer->putNull();
        return;
    }
    SqlTypeComponent wanted;
    // The literal as message 252 shows it; strings and UNDEFINED are put in quotes below.
    core::wstring shown = tokenText();
    switch (t) {
        case kw::true_:
        case kw::false_: wanted = insert_probe(sql_boolean); break;
        case kw::undefined:
            wanted = insert_probe(sql_undefined);
            shown = u"\"UNDEFINED\"";
            break;
        case tok_string:
            wanted = insert_probe(sql_string, static_cast<int32_t>(tokenText().size()));
            shown = u"\"" + tokenText() + u"\"";
            break;
        case tok_number: wanted = insert_probe(sql_numeric); break;
        // Two prefix characters are taken off and two digits make a byte, so a token of 6
        // characters is checked as 2 bytes.
        case tok_binary: wanted = insert_probe(sql_binary, static_cast<int32_t>((tokenText().size() - 2) / 2)); break;
        case tok_datetime: wanted = insert_probe(sql_datetime); break;
        case tok_reference: {
            IDBSchema* schema = schemaForMode(1);
            // The table number is unsigned. One above INT32_MAX would not survive the cast, so it
            // is treated as an unknown table and raises 329.
            IDBTable* table = schema != nullptr && current_.referenceTable <= INT32_MAX
                                  ? schema->tableByNumber(static_cast<int32_t>(current_.referenceTable))
                                  : nullptr;
            if (table == nullptr) raise(329, tokenText());
            wanted = SqlTypeComponent(sql_ref, 0, 0, false, 0, table->name(), ref_table);
            break;
        }
        default: return;
    }
    if (findTypeComponent(field->type(), wanted) >= field->type().size()) raise(252, field->name(), shown);
    switch (t) {
        case kw::true_:
        case kw::false_: writer->putBoolean(t == kw::true_); break;
        case kw::undefined: writer->putUndefined(); break;
        case tok_string: writer->putString(tokenText()); break;
        case tok_number: {
            core::Numeric value = core::Numeric::fromString(tokenText());
            writer->putNumeric(negate ? -value : value);
            break;
        }
        case tok_binary: {
            const core::wstring& text = tokenText();
            std::vector<uint8_t> bytes;
            // Starts behind the prefix and takes the digits in pairs, so 0A gives 0 * 16 + 10 =
            // 10. The bound i + 1 keeps the second digit inside the text.
            for (size_t i = 2; i + 1 < text.size(); i += 2)
                bytes.push_back(static_cast<uint8_t>(insert_hex_value(text[i]) * 16 + insert_hex_value(text[i + 1])));
            writer->putBinary(bytes);
            break;
        }
        case tok_datetime: writer->putDateTime(core::Date::fromString(tokenText())); break;
        case tok_reference: writer->putReference(TableRecordRef(current_.referenceTable, current_.referenceId)); break;
        default: break;
    }
}

// The exact name is tried first, and only if that fails are the parameters scanned with
// names_equal. A statement without parameters ends in 402 just like an unknown name.
void SqlStatementParser::storeParameter(IDBField* field, IRecordWriter* writer, const core::wstring& name) {
    const StatementParameter* parameter = nullptr;
    if (statementParameters_ != nullptr) {
        auto it = statementParameters_->find(name);
        if (it == statementParameters_->end())
            for (auto i = statementParameters_->begin(); i != statementParameters_->end(); ++i)
                if (names_equal(i->first, name)) it = i;
        if (it != statementParameters_->end()) parameter = &it->second;
    }
    if (parameter == nullptr) raise(402, name);
    // A null writer is passed on, and then only the type is checked. The @ is put back because
    // tokenText gave the name without it.
    storeParameterValue(*field, writer, *parameter, u"@" + name, position());
}

SqlPtr<SqlStatementContext> SqlStatementParser::readSelectRows() {
    // The SELECT is read in its two passes; the statement handler writes or runs it.
    SqlStatementContext* outer = currentContext_;
    SqlQueryBlock* outerBlock = currentBlock_;
    // An owning copy: the two raw pointers above do not keep the outer context alive while the
    // inner SELECT is read.
    SqlPtr<SqlStatementContext> held = heldContext_;
    SqlPtr<SqlStatementContext> context = parseSelectStatement();
    heldContext_ = held;
    currentContext_ = outer;
    currentBlock_ = outerBlock;
    return context;
}

void SqlStatementParser::parseSelectRows(SqlInsertTarget* target, int32_t rowPosition) {
    SqlPtr<SqlStatementContext> context = readSelectRows();
    if (target != nullptr && currentInsert_ != nullptr) {
        // The two lists run in parallel: entry i of one is the SELECT, entry i of the other the
        // row count at which its rows belong. Both must always be extended together.
        currentInsert_->subqueryContexts.push_back(context);
        currentInsert_->subqueryRowPositions.push_back(rowPosition);
    }
}

// Reads the SELECT by the same three ways as an outer row list, but runs it at once through the
// nestedSelectRows_ callback instead of queuing it in the holder.
void SqlStatementParser::parseNestedSelectRows(SqlInsertTarget* target, IRecordWriter* rows) {
    assert(token() == kw::select_);
    SqlPtr<SqlStatementContext> context;
    if (dependentDepth_ == 0) context = readSelectRows();
    else if (currentInsert_ == nullptr) skipSelectRows();
    else context = readDependentSelectRows();
    // Without a holder only the grammar is read.
    if (!context || currentInsert_ == nullptr || target == nullptr || rows == nullptr) return;
    // The callback is needed only when there are rows to write, so a missing one does not disturb
    // a pass that reads the grammar alone.
    if (!nestedSelectRows_)
        throw DataBaseException(db_error_internal,
                                u"the rows of a SELECT cannot be written into " + target->name() + u" here");
    // Run where it stands: its rows come after the rows written before it and before those after.
    nestedSelectRows_(*context, *target, *rows);
}

// Passes over the SELECT by counting parentheses and stops on the one that closes the row list,
// without consuming it. In SELECT COUNT(a) FROM t) the depth goes to 1 and back to 0, and the last
// parenthesis ends the skip. Input that ends first raises 132.
void SqlStatementParser::skipSelectRows() {
    assert(token() == kw::select_);
    int32_t depth = 0;
    for (;;) {
        if (token() == tok_end) raise(132);
        if (token() == tok_lparen) ++depth;
        if (token() == tok_rparen) {
            if (depth == 0) return;
            --depth;
        }
        next();
    }
}

// Called only with a holder present; the SELECT is queued with its row position just as
// parseSelectRows does it.
void SqlStatementParser::parseDependentSelectRows(SqlInsertTarget* target, int32_t rowPosition) {
    SqlPtr<SqlStatementContext> context = readDependentSelectRows();
    if (target != nullptr) {
        currentInsert_->subqueryContexts.push_back(context);
        currentInsert_->subqueryRowPositions.push_back(rowPosition);
    }
}

// Parses the SELECT twice from the recorded tokens. The caller's context, block and pass are put
// back at the end, and the token is left behind the SELECT for the caller's parenthesis check.
SqlPtr<SqlStatementContext> SqlStatementParser::readDependentSelectRows() {
    assert(token() == kw::select_ && currentInsert_ != nullptr);
    if (!replaying_ || replayAt_ == 0)
        throw DataBaseException(db_error_internal, u"a SELECT of a dependent INSERT outside a replay");
    // replayAt_ is already one past the current token, so this is the index of the SELECT word
    // itself. A value of 0 is refused above because the subtraction would wrap.
    const size_t start = replayAt_ - 1;
    // The destructor puts the parser's state back on every way out, including an error raised in
    // either pass.
    struct Restore {
        SqlStatementParser& parser;
        SqlStatementContext* context;
        SqlQueryBlock* block;
        SqlPtr<SqlStatementContext> held;
        bool pass;
        ~Restore() {
            parser.currentContext_ = context;
            parser.currentBlock_ = block;
            parser.heldContext_ = held;
            parser.secondPass_ = pass;
        }
    } restore{*this, currentContext_, currentBlock_, heldContext_, secondPass_};
    // Its rows are collected once for every changed record: the SELECT stands on its own.
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(nullptr));
    currentContext_ = context.get();
    currentBlock_ = nullptr;
    secondPass_ = false;
    parseSelect();
    secondPass_ = true;
    // Set back to the start so that the second pass goes through the context's blocks from the
    // first one again.
    context->nextBlock = 0;
    currentContext_ = context.get();
    currentBlock_ = nullptr;
    // Rewinds to the SELECT word. The next() below reads it again as the current token, which is
    // where parseSelect started the first time.
    replayAt_ = start;
    replaying_ = true;
    next();
    parseSelect();
    return context;
}

}  // namespace korvane
