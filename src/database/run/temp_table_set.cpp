// The temporary tables of a statement: creation, Transact-SQL texts and drops.
#include "database/run/temp_table_set.h"

#include <cassert>
#include <exception>

#include "platform/core/thread_death.h"
#include "platform/core/wstring.h"
#include "schema/database_exception.h"
#include "stmtmodel/sql_query_level.h"
#include "stmttext/statement_names.h"

namespace korvane {

namespace {

// The statement that fills a block's temporary table: the text of its query level 0.
const core::wstring& fillingText(const SqlQueryBlock& block) {
    static const core::wstring none;
    return block.levels.empty() || !block.levels[0] ? none : block.levels[0]->statementText;
}

// Depth first: the nested contexts of every block, then the context's own step (only when the
// context is materialized).
template <class Step>
void walkDepthFirst(SqlStatementContext* context, Step&& step) {
    for (const auto& block : context->parts)
        for (const auto& nested : block->nestedContexts) walkDepthFirst(nested.get(), step);
    if (TempTableSet::usesTempTables(context)) step(context);
}

}  // namespace

TempTableSet::TempTableSet(IEngineConnection* engine, std::vector<SqlPtr<SqlStatementContext>> contexts,
                           RequestParameters parameters)
    : engine_(engine), contexts_(std::move(contexts)), parameters_(parameters) {
    assert(engine_ != nullptr);
}

bool TempTableSet::usesTempTables(const SqlStatementContext* context) {
    return !context->parts.empty() && context->parts.front()->usedFurtherLevels != 0;
}

bool TempTableSet::anyTempTables(SqlStatementContext* context) {
    bool any = false;
    walkDepthFirst(context, [&any](SqlStatementContext*) { any = true; });
    return any;
}

void TempTableSet::createTempTables(SqlStatementContext* context) {
    walkDepthFirst(context, [this](SqlStatementContext* c) {
        for (const auto& block : c->parts) {
            // A table of that name left by an earlier statement would make the creation fail.
            if (!block->name.empty()) engine_->dropTable(block->name);
            core::InterfacePtr<IRecordReader> ignored;
            std::vector<EngineParameter> values;
            const core::wstring text = parameters_.bind(fillingText(*block), values);
            engine_->execute(ignored, text, {}, {}, values);
            ++count_;
        }
    });
}

void TempTableSet::dropOne(const core::wstring& name, bool fixedTable) {
    try {
        if (fixedTable || engine_->dbmsKind() == dbms_file_engine) {
            engine_->dropTable(name);
        } else if (engine_->dbmsKind() == dbms_sql_server) {
            core::InterfacePtr<IRecordReader> ignored;
            engine_->execute(ignored, u"DROP TABLE " + name, {}, {}, {});
        }
        return;
    } catch (const DataBaseException& e) {
        // The statement itself has its result; the tables left behind are the engine's to clear
        // when the connection's temporary tables go, so the failure is only kept for diagnostics.
        dropErrors_.push_back(name + u": " + e.detail());
    } catch (const core::ThreadDeath&) {
        // A request to stop the thread is not the statement's to swallow: it is raised once the
        // drops have ended.
        pending_ = std::current_exception();
    } catch (const core::Exception& e) {
        // Any other failure ends the drops as a database error does and goes no further.
        dropErrors_.push_back(name + u": " + e.text());
    } catch (const std::exception& e) {
        dropErrors_.push_back(name + u": " + core::from_utf8(e.what()));
    } catch (...) {
        dropErrors_.push_back(name + u": unknown error");
    }
    // The fixed table may well not exist: a failure there ends nothing.
    if (!fixedTable) stopped_ = true;
}

void TempTableSet::dropTempTablesOf(SqlStatementContext* context) {
    walkDepthFirst(context, [this](SqlStatementContext* c) {
        for (const auto& block : c->parts) {
            if (count_ <= 0 || stopped_) return;
            if (block->name.empty()) continue;
            dropOne(block->name, false);
            if (stopped_) return;
            --count_;
        }
    });
}

void TempTableSet::dropAll() {
    std::vector<SqlPtr<SqlStatementContext>> contexts;
    contexts.swap(contexts_);
    if (count_ != 0) {
        // The first failing drop ends the drops: the tables after it are left to the engine.
        for (const auto& context : contexts) {
            if (stopped_) break;
            if (context->dropFixedTable == 0) dropOne(key_temp_table_name, true);
            dropTempTablesOf(context.get());
        }
    }
    if (pending_) {
        std::exception_ptr pending = pending_;
        pending_ = nullptr;
        std::rethrow_exception(pending);
    }
}

void TempTableSet::writeTempTableCreates(SqlStatementContext* context, std::vector<core::wstring>& statements) {
    walkDepthFirst(context, [&](SqlStatementContext* c) {
        for (const auto& block : c->parts) {
            // A table of that name left in the session would make the creation fail.
            if (!block->name.empty())
                statements.push_back(u"IF OBJECT_ID(N'tempdb.." + block->name + u"') IS NOT NULL DROP TABLE " +
                                     block->name);
            statements.push_back(fillingText(*block));
        }
    });
}

void TempTableSet::writeTempTableDrops(SqlStatementContext* context, std::vector<core::wstring>& statements) {
    walkDepthFirst(context, [&](SqlStatementContext* c) {
        for (const auto& block : c->parts)
            if (!block->name.empty()) statements.push_back(u"DROP TABLE " + block->name);
    });
}

}  // namespace korvane
